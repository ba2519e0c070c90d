/*
 * Implements the shared base of the transfer state machines and the YMODEM/ZMODEM header helpers.
 * Engines queue bytes with send(), hand file data out with deliver() and end with finish(), which
 * runs ending() once and stops the timer. Each take* accessor swaps its buffer out, so the driver
 * gets each byte once. guarded() wraps every call into an engine, so that a throw becomes a cancel
 * sent to the peer and an error result.
 */
#include "dnc/engine/transfer_engine.h"

#include <algorithm>
#include <new>

namespace dnc {

// Example: size 100 and modified 8 give "100 10 100644"; a zero or negative time gives just "100".
std::string announcedFileInfo(std::size_t size, std::int64_t modified)
{
    std::string info = std::to_string(size);
    if (modified > 0) {
        std::string octal;
        // Digits come out least significant first and are inserted at the front, so 64 becomes
        // "100".
        for (auto t = static_cast<std::uint64_t>(modified); t; t /= 8)
            octal.insert(octal.begin(), static_cast<char>('0' + t % 8));
        info += " " + octal + " 100644";
    }
    return info;
}

std::int64_t announcedFileSize(std::string_view fields)
{
    // The size grows one digit at a time, so checking against 2^48 after each digit keeps the
    // product from overflowing.
    constexpr std::int64_t Largest = std::int64_t{1} << 48;
    std::int64_t size = -1;
    for (char c : fields) {
        if (c < '0' || c > '9')
            break;
        // The -1 start makes text with no leading digit return -1; max() turns it into 0 at the
        // first digit. Example: "123 ..." gives 1, 12, 123 and stops at the space.
        size = std::max<std::int64_t>(size, 0) * 10 + (c - '0');
        if (size > Largest)
            return -1;
    }
    return size;
}

std::string cancelBurst()
{
    return std::string(8, '\x18') + std::string(8, '\b');
}

void TransferEngine::cancel()
{
    // A cancel after the end, or a second cancel, sends nothing.
    if (finished_)
        return;
    send(cancelSequence());
    finish(ProtocolCancelled);
}

void TransferEngine::guarded(const std::function<void()>& step) noexcept
{
    // The library's own words (a function name, a type) mean nothing to an operator:
    // the text says what failed in ours.
    bool noMemory = false;
    try {
        step();
        return;
    } catch (const std::bad_alloc&) {
        noMemory = true;
    } catch (...) {
    }
    // A step that ended the transfer before it threw keeps its own result.
    if (finished_)
        return;
    try {
        send(cancelSequence());
        const std::string what = (status_.protocolName.empty() ? "" : status_.protocolName + " ") +
                                 (status_.sending ? "send" : "receive");
        finish(ProtocolRemoteError, noMemory ? "The transfer cannot go on: there is not enough memory"
                                             : "The transfer cannot go on: the " + what +
                                                   " met a fault of its own and was stopped");
    } catch (...) {
        // No room even for the text: the code alone ends it.
        finished_ = true;
        // Fields are set directly: finish() would build a text and run ending() again.
        result_ = ProtocolRemoteError;
        timerMs_ = -1;
        // Bumping the serial tells the driver the timer request changed, as stopTimer() does.
        ++timerSerial_;
    }
}

std::string TransferEngine::takeOutput()
{
    std::string out;
    out.swap(output_);
    return out;
}

std::string TransferEngine::takeFollowing()
{
    std::string rest;
    rest.swap(following_);
    return rest;
}

std::string TransferEngine::takeReceivedData()
{
    std::string data;
    data.swap(received_);
    return data;
}

void TransferEngine::setTimer(int ms)
{
    timerMs_ = ms;
    // The serial moves even when ms repeats, so the driver re-arms a new wait of the same length.
    ++timerSerial_;
}

void TransferEngine::deliver(std::string_view bytes)
{
    received_.append(bytes);
    status_.bytesTransferred += static_cast<std::int64_t>(bytes.size());
}

void TransferEngine::finish(int code, std::string text)
{
    // The first finish wins: a later call, such as a cancel after an error, keeps the first code
    // and text.
    if (finished_)
        return;
    ending();
    finished_ = true;
    result_ = code;
    resultText_ = text.empty() ? protocolResultText(code) : std::move(text);
    stopTimer();
}

bool TransferEngine::countError()
{
    ++status_.blockErrors;
    ++status_.totalErrors;
    // blockDone() zeroes blockErrors, so with retries 10 the eleventh error of one step returns
    // true; totalErrors is never reset.
    return status_.blockErrors > options_.retries;
}

}  // namespace dnc
