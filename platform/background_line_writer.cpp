/*
 * Lines are written on the background queue's thread. Each queued piece starts with the bytes of a
 * LineMaker pointer, which is null for a line given whole, and take() reads it back on that
 * thread. It then either writes the rest as the line or has the maker build the line in m_line
 * first. The first exception a maker throws is kept in m_error, which makes flush() and close()
 * return false and is reported by errorText().
 */
#include "platform/background_line_writer.h"

#include <cstring>
#include <exception>

namespace platform {

BackgroundLineWriter::~BackgroundLineWriter()
{
    close();
}

bool BackgroundLineWriter::create(const std::string& path)
{
    return started([&] { return m_file.create(path); });
}

bool BackgroundLineWriter::openAppend(const std::string& path)
{
    return started([&] { return m_file.openAppend(path); });
}

bool BackgroundLineWriter::adopt(std::FILE* file, const std::string& path)
{
    return started([&] { return m_file.adopt(file, path); });
}

void BackgroundLineWriter::writeLine(std::string_view line)
{
    // Lines handed over while no file is open are dropped.
    if (m_open) {
        constexpr LineMaker whole = nullptr;
        m_queue.push({reinterpret_cast<const char*>(&whole), sizeof whole}, line);
    }
}

void BackgroundLineWriter::writeMade(LineMaker make, std::string_view head, std::string_view tail)
{
    if (m_open)
        m_queue.push({reinterpret_cast<const char*>(&make), sizeof make}, head, tail);
}

bool BackgroundLineWriter::flush()
{
    // The drain comes first so that every queued line has reached m_file before it is flushed.
    m_queue.drain();
    const bool flushed = m_file.flush();
    return flushed && m_error.empty();
}

bool BackgroundLineWriter::close()
{
    // Stopping drains the queue and joins its thread, so no line is still being written when the
    // file closes.
    m_queue.stop();
    m_open = false;
    const bool closed = m_file.close();
    return closed && m_error.empty();
}

const std::string& BackgroundLineWriter::errorText()
{
    // The drain makes sure the writer's thread has finished with m_error before it is read.
    m_queue.drain();
    return m_error.empty() ? m_file.errorText() : m_error;
}

void BackgroundLineWriter::take(void* context, const char* bytes, std::size_t size)
{
    auto& writer = *static_cast<BackgroundLineWriter*>(context);
    LineMaker make = nullptr;
    std::memcpy(&make, bytes, sizeof make);
    bytes += sizeof make;
    size -= sizeof make;
    if (!make) {
        writer.m_file.writeLine(std::string_view(bytes, size));
        return;
    }
    try {
        // When a maker throws, its line is not written and later lines still are.
        writer.m_line.clear();
        make(writer.m_line, bytes, size);
        writer.m_file.writeLine(writer.m_line);
    } catch (const std::exception& e) {
        if (writer.m_error.empty())
            writer.m_error = e.what();
    }
}

} // namespace platform
