/*
 * Reads and edits INI settings files while keeping every byte the edits do not touch. IniDocument
 * splits a file into lines, each keeping its original line end and a kind that is worked out once,
 * and it makes section and key edits in place. Every IniReader query goes through
 * document(holder): an IniFile reads the file afresh into holder for each query, and an IniEdit
 * answers from the document it is editing. IniFile::edit takes the lock file, reads the target,
 * applies the change and replaces the file only when its bytes changed. Failures become
 * IniWriteError or IniSaveError, with a reason the user can act on when one is known.
 */
#include "platform/ini.h"
#include "platform/copy_lock.h"

#include "platform/file_replace.h"

#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Without a reason, the message only names the file.
IniWriteError::IniWriteError(const std::string& fileName)
    : IniWriteError(fileName, "Unable to write to " + fileName)
{
}

IniWriteError::IniWriteError(const std::string& fileName, const std::string& message)
    : std::runtime_error(message), m_fileName(fileName)
{
}

std::string unreadableIniMessage(const std::string& path)
{
    return "Cannot read " + path + ": settings kept in memory only";
}

IniUnreadableError::IniUnreadableError(const std::string& fileName)
    : IniWriteError(fileName, unreadableIniMessage(fileName))
{
}

namespace {

enum class LineKind { Other, Section, Key };

LineKind kindOf(std::string_view text);

// One physical line of the file: its bytes without the line end, the line end exactly as
// found ("\r\n", "\n", "\r" or "" for a last line without one), and what the line is,
// known once so that finding a section in a large file never parses every line again.
struct Line {
    // The kind is computed here from the text and is never recomputed, so code that later rewrites
    // text must keep the line the same kind.
    Line(std::string text_, std::string end_) : text(std::move(text_)), end(std::move(end_)), kind(kindOf(text)) {}
    std::string text;
    std::string end;
    LineKind kind;
};

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed, quotes removed
};

// Blank lines and ';' comments are Other. A line starting with '[' is a Section even without ']':
// "[Tools" names "Tools" and "[ A ] x" names "A". Otherwise the first '=' splits a Key, and one
// matching pair of quotes is removed from its value, so "\"a b\"" gives a b while "\"a'" stays as
// it is. A line with no '=' is Other. name and value view into text and are valid only while that
// string is unchanged.
ParsedLine parse(std::string_view text)
{
    ParsedLine p;
    const std::string_view t = trimBlanks(text);
    if (t.empty() || t.front() == ';')
        return p;
    if (t.front() == '[') {
        const auto close = t.find(']');
        p.kind = LineKind::Section;
        p.name = trimBlanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return p;
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return p;
    p.kind = LineKind::Key;
    p.name = trimBlanks(t.substr(0, eq));
    std::string_view v = trimBlanks(t.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    p.value = v;
    return p;
}

LineKind kindOf(std::string_view text)
{
    return parse(text).kind;
}

} // namespace

namespace detail {

// The lines of a file, kept byte for byte, with the edits the file's writes make.
class IniDocument {
public:
    enum class State { Missing, Readable, Unreadable };

    IniDocument() = default;
    explicit IniDocument(const std::string& path)
    {
        const auto bytes = readFileBytes(path);
        if (!bytes) {
            // A file that cannot be opened is missing only when nothing is there; an
            // unreadable folder or file is another answer.
            struct stat st{};
            // A stat that succeeds means the file exists but could not be read, which also counts
            // as Unreadable.
            m_state = ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)
                          ? State::Missing
                          : State::Unreadable;
            return;
        }
        m_state = State::Readable;
        m_original = *bytes;
        const std::string& b = *bytes;
        // This estimate counts LF only, so a file whose lines end with CR alone reserves too
        // little and the vector grows as usual.
        m_lines.reserve(static_cast<std::size_t>(std::count(b.begin(), b.end(), '\n')) + 1);
        std::size_t start = 0;
        // "a\r\nb\rc" gives ("a","\r\n"), ("b","\r") and ("c",""). For CR LF, i skips the LF so it
        // does not end an empty line.
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (b[i] == '\r' || b[i] == '\n') {
                const bool crLf = b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n';
                const std::size_t endLength = crLf ? 2 : 1;
                m_lines.push_back(Line{b.substr(start, i - start), b.substr(i, endLength)});
                i += endLength - 1;
                start = i + 1;
            }
        }
        // Only bytes after the last line end form an unterminated line. An empty file has no
        // lines, and a final line end adds no empty line.
        if (start < b.size())
            m_lines.push_back(Line{b.substr(start), ""});
    }

    State state() const { return m_state; }
    // The bytes as read (empty for a missing file).
    const std::string& original() const { return m_original; }
    const std::vector<Line>& lines() const { return m_lines; }

    // Index of the header of the first section with that name. A save writes many keys
    // of one section in a row: the last section found is remembered until lines are
    // erased (new lines only ever go below the section just found).
    std::optional<std::size_t> findSection(const std::string& section) const
    {
        // Only the first section of a name is ever found; later copies are seen only by sections()
        // and eraseSection.
        if (m_lastSection && equalsNoCase(m_lastSection->first, section))
            return m_lastSection->second;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            // Checking the stored kind first means only header lines are parsed again.
            if (m_lines[i].kind == LineKind::Section && equalsNoCase(parse(m_lines[i].text).name, section)) {
                m_lastSection.emplace(section, i);
                return i;
            }
        }
        return std::nullopt;
    }

    // One past the last line of the section whose header is at index header.
    std::size_t sectionEnd(std::size_t header) const
    {
        // The section stops at the next header of any name, so a second copy of the same section
        // is not part of it.
        std::size_t i = header + 1;
        while (i < m_lines.size() && m_lines[i].kind != LineKind::Section)
            ++i;
        return i;
    }

    // The first key in the section whose name equalsNoCase the key wins, and later duplicates are
    // ignored.
    std::optional<std::size_t> findKey(std::size_t header, const std::string& key) const
    {
        const std::size_t end = sectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            if (m_lines[i].kind != LineKind::Key)
                continue;
            if (equalsNoCase(parse(m_lines[i].text).name, key))
                return i;
        }
        return std::nullopt;
    }

    // An untouched document gives back exactly the bytes it read, which lets edit() skip a write
    // that would change nothing.
    std::string bytes() const
    {
        std::string out;
        out.reserve(m_original.size() + 64);
        for (const auto& l : m_lines) {
            out += l.text;
            out += l.end;
        }
        return out;
    }

    // If the last line has no line end, one is added so the header starts on a line of its own.
    // New lines always end with CR LF, whatever the file uses.
    void addSection(const std::string& section)
    {
        if (findSection(section))
            return;
        if (!m_lines.empty())
            terminateLine(m_lines.size() - 1);
        m_lines.push_back(Line{"[" + section + "]", "\r\n"});
    }

    // The value is stored as given, without quotes, while reading trims blanks and removes one
    // pair of matching quotes. A missing section is added, with this key under it, at the end of
    // the file.
    void setKey(const std::string& section, const std::string& key, const std::string& value)
    {
        const auto header = findSection(section);
        if (!header) {
            addSection(section);
            m_lines.push_back(Line{key + "=" + value, "\r\n"});
        } else if (const auto existing = findKey(*header, key)) {
            // Keep the key as spelled in the file; only the value changes.
            const std::string name(parse(m_lines[*existing].text).name);
            // The name is copied first because parse's views point into the text being replaced.
            m_lines[*existing].text = name + "=" + value;
        } else {
            // A new key goes after the last non-blank line of its section.
            std::size_t at = sectionEnd(*header);
            // With [S](0), a=1(1), ""(2), [T](3), sectionEnd is 3 and at steps back to 2, so b=2
            // goes in at 2 and the blank line stays above [T]. In an empty section at is header+1,
            // and it is the header line that gets terminated. The cached header lies above at, so
            // it stays valid.
            while (at > *header + 1 && trimBlanks(m_lines[at - 1].text).empty())
                --at;
            terminateLine(at - 1);
            m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Line{key + "=" + value, "\r\n"});
        }
    }

    // Only the first key of that name in the first section of that name is removed.
    void eraseKey(const std::string& section, const std::string& key)
    {
        const auto header = findSection(section);
        if (!header)
            return;
        if (const auto line = findKey(*header, key)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*line));
            // Erasing shifts every later index, so the cached position is dropped.
            m_lastSection.reset();
        }
    }

    void eraseSection(const std::string& section)
    {
        // Every copy: a section written twice (by hand, or by an old program) would
        // otherwise come back with the other copy's keys.
        m_lastSection.reset();
        // Each pass removes one copy from its header up to the next header. The cache is cleared
        // after each pass because the stored index now holds other lines.
        while (const auto header = findSection(section)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*header),
                          m_lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd(*header)));
            m_lastSection.reset();
        }
    }

private:
    // Makes sure the line before an insertion point ends, so a new line starts cleanly.
    void terminateLine(std::size_t index)
    {
        // An index past the end does nothing, and a line that already ends keeps its own line end.
        if (index < m_lines.size() && m_lines[index].end.empty())
            m_lines[index].end = "\r\n";
    }

    std::vector<Line> m_lines;
    // This holds the name as it was asked for and its header index. It is mutable so that the
    // const findSection can update it.
    mutable std::optional<std::pair<std::string, std::size_t>> m_lastSection;
    // edit() compares against these bytes to decide whether to write.
    std::string m_original;
    State m_state = State::Missing;
};

} // namespace detail

namespace {

using detail::IniDocument;

// A save that could not be made, and why.
class IniSaveError : public IniWriteError {
public:
    // The reason follows the file name, as in "Unable to write to a.ini: the disk is full".
    IniSaveError(const std::string& fileName, const std::string& reason)
        : IniWriteError(fileName, "Unable to write to " + fileName + ": " + reason)
    {
    }
};

// This is a count of milliseconds, read once by each SaveLock when it starts, so a change applies
// to the next save.
std::atomic<std::chrono::milliseconds::rep> lockWait{DefaultIniLockWait.count()};

// The last character is dropped only when the folder part is longer than one, so a lone "/"
// survives. An empty folder part becomes ".", the current folder.
std::string folderName(const std::string& file)
{
    std::string folder = folderPart(file);
    if (folder.size() > 1)
        folder.pop_back();
    return folder.empty() ? "." : folder;
}

bool folderWritable(const std::string& file)
{
    // Creating a file in a folder needs both write and search rights, checked with the effective
    // ids.
    return ::euidaccess(folderName(file).c_str(), W_OK | X_OK) == 0;
}

// Why a file beside `file` could not be made, when the answer is one the user can act on.
std::optional<std::string> writeFailureReason(const std::string& file, int error)
{
    // A denied access is blamed on the folder only when the folder itself cannot be written;
    // otherwise no reason is given and the message stays generic.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return "the disk is full";
    if (error == EROFS || ((error == EACCES || error == EPERM) && !folderWritable(file)))
        return "its folder " + folderName(file) + " may not be written";
    return std::nullopt;
}

// shownName goes into the message, while file is used to find the folder to check.
[[noreturn]] void throwWriteError(const std::string& shownName, const std::string& file, int error)
{
    if (const auto reason = writeFailureReason(file, error))
        throw IniSaveError(shownName, *reason);
    throw IniWriteError(shownName);
}

// An exclusive lock on "<file>.lck" beside the file, held while it lives. The lock file
// stays in place: removing it would let two programs lock two different files.
class SaveLock {
public:
    // The wait is polled every 20 ms until the deadline. With a wait of zero, exactly one attempt
    // is made before the "locked by another program" error. EINTR is simply retried.
    SaveLock(const std::string& file, const std::string& shownName)
    {
        const std::string name = file + ".lck";
        m_fd = openLockFile(name, file, shownName);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWait.load());
        // Polled rather than waited for: a user who holds the lock for good (flock -s by
        // hand) must not freeze every other user's save and close.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                ::close(m_fd);
                throw IniSaveError(shownName, "its lock file " + name + " cannot be locked (" +
                                                  std::strerror(error) + ")");
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(m_fd);
                throw IniSaveError(shownName, name + " is locked by another program; settings kept in memory only");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~SaveLock() { ::close(m_fd); } // closing releases the lock
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    // The checks run in order: success, then something blocking the name, then a failure while
    // creating (reported as disk or folder when possible), then any other open failure with the
    // system's text.
    static int openLockFile(const std::string& name, const std::string& file, const std::string& shownName)
    {
        const LockFileOpening opened = openSharedLockFile(name);
        if (opened.fd >= 0)
            return opened.fd;
        if (!opened.inTheWay.empty())
            throw IniSaveError(shownName, name + " is in the way: " + opened.inTheWay);
        if (opened.creating)
            throwWriteError(shownName, file, opened.error);
        throw IniSaveError(shownName, "its lock file " + name + " cannot be opened (" + std::strerror(opened.error) + ")");
    }

    int m_fd = -1;
};

} // namespace

void setIniLockWait(std::chrono::milliseconds wait)
{
    // This takes effect for saves begun after the call; a lock already waiting keeps its deadline.
    lockWait = wait.count();
}

// One sign is allowed, then "$" or "0x" for hexadecimal, and the rest must be digits with nothing
// after them: " -$1F" gives -31. "0x" alone falls back to base 10 and stops at 'x', so it is
// false. The magnitude check rejects "+-5", because from_chars takes the second sign itself.
// "-2147483648" fits, since only the signed result is range-checked. value is left untouched
// whenever the result is false.
bool parseIniInt(const std::string& text, int& value)
{
    std::string_view t = trimBlanks(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (!t.empty() && t.front() == '$') {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty())
        return false;
    long long magnitude = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    if (ec != std::errc() || ptr != t.data() + t.size() || magnitude < 0)
        return false;
    const long long v = negative ? -magnitude : magnitude;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// ---- reading -----------------------------------------------------------------------

std::string IniReader::readString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const
{
    // For an IniFile, holder keeps the freshly read document alive until the value has been copied
    // out.
    std::unique_ptr<IniDocument> holder;
    const IniDocument& doc = document(holder);
    const auto header = doc.findSection(section);
    if (!header)
        return defaultValue;
    const auto line = doc.findKey(*header, key);
    if (!line)
        return defaultValue;
    return std::string(parse(doc.lines()[*line].text).value);
}

namespace {

// A value as the user is shown it: bytes below a blank and DEL as <hex>.
std::string shownValue(const std::string& text)
{
    // A tab shows as "<09>" and DEL as "<7F>". Bytes of 0x80 and above are kept as they are.
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += '<';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
            out += '>';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string unreadValuesMessage(const std::string& path, const std::vector<std::string>& values)
{
    // An empty string means there is nothing to report.
    if (values.empty())
        return {};
    std::string text = "Settings in " + path + " that could not be read:";
    for (const std::string& value : values)
        text += "\n" + value;
    return text;
}

int IniReader::readInt(const std::string& section, const std::string& key, int defaultValue) const
{
    // hasKey comes first so that a missing key falls back silently instead of being reported as
    // unreadable. For an IniFile, this means the file is read twice.
    if (!hasKey(section, key))
        return defaultValue;
    const std::string text = readString(section, key);
    int value = defaultValue;
    if (parseIniInt(text, value))
        return value;
    // Speed=fast with a default of 100 records "[Axis] Speed=\"fast\": 100 used".
    m_unreadValues.push_back("[" + section + "] " + key + "=\"" + shownValue(text) + "\": " +
                             std::to_string(defaultValue) + " used");
    return defaultValue;
}

bool IniReader::readBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    // Any nonzero number is true. Text such as "yes" is not a number, so the default is used and
    // the value is recorded as unreadable.
    return readInt(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniReader::hasKey(const std::string& section, const std::string& key) const
{
    std::unique_ptr<IniDocument> holder;
    const IniDocument& doc = document(holder);
    const auto header = doc.findSection(section);
    return header && doc.findKey(*header, key);
}

bool IniReader::hasSection(const std::string& section) const
{
    std::unique_ptr<IniDocument> holder;
    return document(holder).findSection(section).has_value();
}

// Keys come in file order from the first section of that name, with duplicates kept.
std::vector<std::string> IniReader::keys(const std::string& section) const
{
    std::vector<std::string> out;
    for (auto& [k, v] : entries(section))
        out.push_back(k);
    return out;
}

std::vector<std::pair<std::string, std::string>> IniReader::entries(const std::string& section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    std::unique_ptr<IniDocument> holder;
    const IniDocument& doc = document(holder);
    const auto header = doc.findSection(section);
    if (!header)
        return out;
    const std::size_t end = doc.sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const ParsedLine p = parse(doc.lines()[i].text);
        if (p.kind == LineKind::Key)
            out.emplace_back(std::string(p.name), std::string(p.value));
    }
    return out;
}

// Every header is listed in file order, duplicates included.
std::vector<std::string> IniReader::sections() const
{
    std::vector<std::string> out;
    std::unique_ptr<IniDocument> holder;
    for (const auto& line : document(holder).lines()) {
        const ParsedLine p = parse(line.text);
        if (p.kind == LineKind::Section)
            out.emplace_back(p.name);
    }
    return out;
}

// ---- one save --------------------------------------------------------------------------

const IniDocument& IniEdit::document(std::unique_ptr<IniDocument>&) const
{
    // The holder is unused: reads made during an edit see the changes made so far.
    return m_doc;
}

void IniEdit::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    m_doc.setKey(section, key, value);
}

void IniEdit::writeInt(const std::string& section, const std::string& key, int value)
{
    writeString(section, key, std::to_string(value));
}

void IniEdit::writeBool(const std::string& section, const std::string& key, bool value)
{
    // These strings are what readBool reads back as 1 and 0.
    writeString(section, key, value ? "1" : "0");
}

void IniEdit::eraseKey(const std::string& section, const std::string& key)
{
    m_doc.eraseKey(section, key);
}

void IniEdit::eraseSection(const std::string& section)
{
    m_doc.eraseSection(section);
}

void IniEdit::addSection(const std::string& section)
{
    m_doc.addSection(section);
}

// ---- the file ----------------------------------------------------------------------------

IniFile::IniFile(const std::string& name)
    : m_path(resolveIniPath(name))
{
}

// Nothing is cached, so each query reads the whole file and sees it as it is now.
const IniDocument& IniFile::document(std::unique_ptr<IniDocument>& holder) const
{
    holder = std::make_unique<IniDocument>(m_path);
    return *holder;
}

bool IniFile::unreadable() const
{
    return IniDocument(m_path).state() == IniDocument::State::Unreadable;
}

// The lock is taken before the read, so no other save using the same lock file can change the file
// between this read and its replacement. An unreadable file throws before change runs, so settings
// that cannot be read are never overwritten. A missing file is written even when change did
// nothing. If change throws, the file is left alone and the lock is released.
void IniFile::edit(const std::function<void(IniEdit&)>& change)
{
    const std::string target = replacementTarget(m_path);
    const SaveLock lock(target, m_path);
    IniDocument doc(target);
    if (doc.state() == IniDocument::State::Unreadable)
        throw IniUnreadableError(m_path);
    if (doc.state() == IniDocument::State::Readable && writeProtected(target))
        throw IniSaveError(m_path, "it is write-protected");
    IniEdit editing(doc);
    change(editing);
    const std::string bytes = doc.bytes();
    if (doc.state() == IniDocument::State::Readable && bytes == doc.original())
        return;
    ReplaceOptions options;
    options.durable = false;
    // errno is cleared so that a value left from earlier cannot be taken as the cause of this
    // failure.
    errno = 0;
    const ReplaceResult result = replaceFile(target, bytes, options);
    const int error = errno; // of the step that failed, if a call of the system failed
    if (result.status == ReplaceResult::Status::WriteProtected)
        throw IniSaveError(m_path, "it is write-protected");
    if (!result)
        throwWriteError(m_path, target, error);
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    // Each single write is a full locked read, change and replace, so several changes batched in
    // one edit() cost one save.
    edit([&](IniEdit& e) { e.writeString(section, key, value); });
}

void IniFile::writeInt(const std::string& section, const std::string& key, int value)
{
    edit([&](IniEdit& e) { e.writeInt(section, key, value); });
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    edit([&](IniEdit& e) { e.writeBool(section, key, value); });
}

void IniFile::eraseKey(const std::string& section, const std::string& key)
{
    edit([&](IniEdit& e) { e.eraseKey(section, key); });
}

void IniFile::eraseSection(const std::string& section)
{
    edit([&](IniEdit& e) { e.eraseSection(section); });
}

} // namespace platform
