#include "analyzer/engine/data_listing.h"

#include "analyzer/engine/analyzer_routines.h"
#include "analyzer/engine/cycle_time.h"
#include "analyzer/engine/machine_setup.h"
#include "analyzer/engine/run_state.h"
#include "platform/fixed_text.h"
#include "platform/linestream.h"
#include "platform/textfile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vork {

namespace {

constexpr int WrapLength = 54;
constexpr int ContinuationIndent = 57;
constexpr int ModeColumnEnd = 63;
constexpr int LatheType = 2;
constexpr int MillType = 1;

const std::string Stars(132, '*');
const std::string SummaryIndent(44, ' ');

// A number as the listing and the exports write it: one that is not a number (an
// overflowing feed, say) is written as 0, never as text no reader takes.
double finite(double value) { return std::isfinite(value) ? value : 0.0; }

// A value too wide for its column (an absurd coordinate, feed or time) in the exponent
// form with as many digits as fit, so that the columns stay apart and in their places.
void appendExponentColumn(std::string& out, double value, int width)
{
    const auto room = static_cast<std::size_t>(width) - 1;
    char text[40];
    // With d digits after the point the form takes at least d + 6 characters and its sign
    // ("1.5e+07"): wider tries cannot fit, so the tries start at the widest that may.
    const int widest = static_cast<int>(room) - 6 - (std::signbit(value) ? 1 : 0);
    for (int digits = std::clamp(widest, 0, 15); digits >= 0; --digits) {
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits);
        const auto length = static_cast<std::size_t>(r.ptr - text);
        if (r.ec == std::errc() && length <= room) {
            std::transform(text, r.ptr, text, [](char c) { return c == 'e' ? 'E' : c; });
            platform::appendRight(out, std::string_view(text, length), width);
            return;
        }
    }
    out += ' ';
    out.append(room, '*');
}

// A number in its column of the listing: fixed point when that leaves a blank before it.
void appendColumn(std::string& out, double value, int width, int decimals)
{
    const std::size_t start = out.size();
    platform::appendFixed(out, value, width, decimals);
    if (out.size() - start == static_cast<std::size_t>(width) && out[start] == ' ')
        return;
    out.resize(start);
    appendExponentColumn(out, value, width);
}

// Turns tabs into blanks and every run of blanks into one, in place; returns the new
// length. Most blocks have neither, so their bytes are looked at eight at a time up to the
// first that needs a change.
int squeezeBlanks(char* text, std::size_t size)
{
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Low = 0x7f7f7f7f7f7f7f7f;
    const auto bytesEqual = [](std::uint64_t w, char c) { // the high bit of each byte equal to c
        const std::uint64_t x = w ^ static_cast<std::uint64_t>(c) * Ones;
        return ~(((x & Low) + Low) | x | Low);
    };
    std::size_t from = 0;
    bool lastBlank = false;
    for (; size - from >= 8; from += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, text + from, sizeof w);
        const std::uint64_t blanks = bytesEqual(w, ' ');
        if (bytesEqual(w, '\t') != 0 || (blanks & blanks << 8) != 0 || (lastBlank && (blanks & 0x80) != 0))
            break;
        lastBlank = (blanks >> 63) != 0;
    }
    std::size_t to = from;
    for (; from < size; ++from) {
        const char c = text[from];
        const bool blank = c == ' ' || c == '\t';
        if (blank && lastBlank)
            continue;
        text[to++] = blank ? ' ' : c;
        lastBlank = blank;
    }
    return static_cast<int>(to);
}

// A whole number in the first column (blanks stand before it): too wide for the column,
// a field of stars.
void appendWholeColumn(std::string& out, std::int64_t value, int width)
{
    const std::size_t start = out.size();
    const auto columnWidth = static_cast<std::size_t>(width);
    platform::appendInt(out, value, width);
    if (out.size() - start == columnWidth)
        return;
    out.resize(start);
    out.append(columnWidth, '*');
}

} // namespace

const char* ListingModeName(int mode)
{
    switch (mode) {
    case ModeRapid: return "Rapid ";
    case ModeLinear: return "Linear";
    case ModeCW: return "CW    ";
    case ModeCCW: return "CCW   ";
    case ModeCycle: return "Cycle ";
    case ModeThread: return "Thread";
    case ModeLatheCycle: return "LCycle";
    case ModeDwell: return "Dwell ";
    case ModeRevDwell: return "RDwell";
    case ModePreset: return "Preset";
    case 12: return "Maxrpm";
    default: return "      ";
    }
}

namespace {

// What a listing line shows of the run, taken when its block ends; the line itself is
// made on the listing's own thread, while the run goes on.
struct DataLineValues {
    int machineType;
    int mode;
    bool metric;
    double x, y, z, rpm, feed, segmentTime, lastSegmentTime, totalTime;
};

DataLineValues dataLineValues(const TRunState& s, int machineType)
{
    return {machineType, s.Mode, s.Metric, s.CurX, s.CurY, s.CurZ, s.Rpm, s.Feed, s.SegTime, s.LastSegTime,
            s.TotalTime};
}

void appendDataLine(std::string& out, const DataLineValues& v, std::string_view block)
{
    const std::size_t start = out.size();
    out += block;
    const int length = squeezeBlanks(out.data() + start, block.size());
    out.resize(start + static_cast<std::size_t>(length));
    if (length > WrapLength) {
        out += " \r\n";
        out.append(ContinuationIndent, ' ');
    }
    // The mode name (six characters) ends its column: blanks and name in one append.
    constexpr int ModeNameLength = 6;
    out.append(static_cast<std::size_t>(std::max(ModeColumnEnd - length, ModeNameLength)), ' ');
    std::memcpy(out.data() + out.size() - ModeNameLength, ListingModeName(v.mode), ModeNameLength);

    const double f = v.metric ? 25.4 : 1.0;
    const int d = v.metric ? 3 : 5;
    appendColumn(out, finite(v.x * f), 11, d);
    if (v.machineType != LatheType)
        appendColumn(out, finite(v.y * f), 11, d);
    else
        out.append(11, ' ');
    if (v.machineType == MillType || v.machineType == LatheType)
        appendColumn(out, finite(v.z * f), 11, d);
    else
        out.append(11, ' ');
    appendColumn(out, finite(v.rpm), 9, 0);
    if (v.mode == ModeRapid)
        out += "    Rapid";
    else
        appendColumn(out, finite(v.feed * f), 9, 2);
    appendColumn(out, finite(v.segmentTime - v.lastSegmentTime), 8, 3);
    appendColumn(out, finite(v.totalTime + v.segmentTime), 9, 2);
}

// The line of values and block text handed to the listing's thread.
void makeDataLine(std::string& out, const char* data, std::size_t size)
{
    DataLineValues values;
    std::memcpy(&values, data, sizeof values);
    appendDataLine(out, values, std::string_view(data + sizeof values, size - sizeof values));
}

} // namespace

void AppendDataLine(std::string& out, const TRunState& s, int machineType)
{
    appendDataLine(out, dataLineValues(s, machineType), s.Block.str());
}

std::vector<std::string> TapeSummaryLines(const TRunState& s, double costFactor,
                                          const std::vector<std::string>& notes)
{
    std::vector<std::string> lines;
    const auto right = [](std::string_view text, int width) {
        std::string out;
        platform::appendRight(out, text, width);
        return out;
    };
    lines.push_back(" ");
    lines.push_back(Stars);
    lines.push_back("");
    lines.push_back(right("Tape Summary", 72));
    lines.push_back("");
    lines.push_back(SummaryIndent + "Tool     RPM     IPM   Tool Time    Total Time");
    lines.push_back(SummaryIndent + "----     ---     ---   ---- ----    ----- ----");
    const TToolTimeTable& table = s.ToolTimes;
    for (int i = 1; i <= table.count && i <= ToolTimeRows; ++i) {
        const TToolTimeTable::Row& row = table.rows[static_cast<std::size_t>(i)];
        std::string line(43, ' ');
        appendWholeColumn(line, row.tool, 5);
        appendColumn(line, finite(row.rpm), 8, 0);
        appendColumn(line, finite(row.ipm), 8, 2);
        appendColumn(line, finite(row.time), 12, 2);
        appendColumn(line, finite(row.total), 14, 2);
        lines.push_back(std::move(line));
    }
    lines.push_back(SummaryIndent + std::string(46, '='));
    lines.push_back("");
    lines.push_back(right("Total Machining Time = ", 70) + MinutesToHMS(finite(s.TotalTime)));
    std::string cost = right("Machining Cost =", 69);
    appendColumn(cost, finite(s.TotalCost * costFactor), 9, 2);
    lines.push_back(cost + " Dollars");
    lines.push_back("");
    for (const std::string& note : notes)
        lines.push_back(SummaryIndent + note);
    if (!notes.empty())
        lines.push_back("");
    lines.push_back(Stars);
    return lines;
}

std::vector<std::string> DifLines(const TToolTimeTable& table)
{
    const int rows = std::min(table.count, ToolTimeRows);
    const int tuples = rows + 1; // the label tuple and every booked row
    std::vector<std::string> lines = {
        "TABLE", "0,1", "\"\"", "VECTORS", "0,5", "\"\"", "TUPLES", "0," + std::to_string(tuples), "\"\"",
        "DATA", "0,0", "\"\"", "-1,0", "BOT",
    };
    for (const char* label : {"Tool", "RPM", "IPM", "Time", "Total"}) {
        lines.push_back("1,0");
        lines.push_back(std::string("\"") + label + "\"");
    }
    lines.push_back("-1,0");
    for (int i = 1; i <= rows; ++i) {
        const TToolTimeTable::Row& row = table.rows[static_cast<std::size_t>(i)];
        lines.push_back("BOT");
        std::string value = "0,";
        platform::appendInt(value, row.tool, 6);
        lines.push_back(value);
        lines.push_back("V");
        const std::pair<double, int> numbers[] = {{row.rpm, 0}, {row.ipm, 2}, {row.time, 2}, {row.total, 2}};
        for (const auto& [number, decimals] : numbers) {
            value = "0,";
            platform::appendFixed(value, finite(number), 6, decimals);
            lines.push_back(value);
            lines.push_back("V");
        }
        lines.push_back("-1,0");
    }
    lines.push_back("EOD");
    return lines;
}

bool ExportDIFFile(TRunState& state, const std::string& fileName, std::string* errorText)
{
    state.DifFileName = fileName;
    return platform::saveTextLinesAtomic(fileName, DifLines(state.ToolTimes), errorText);
}

bool BeginDataListing(TRunState& s)
{
    s.DataFile.close();
    // Appends nothing: the old listing stays as it is. What is no listing of ours (a link,
    // a FIFO) gives way to a new one, as the first line written would make it.
    platform::LineWriter probe;
    s.DataFileOpen = (probe.openAppend(s.DataFileName) || probe.create(s.DataFileName)) && probe.close();
    return s.DataFileOpen;
}

bool TDataListing::ready()
{
    TRunState& s = m_state;
    if (s.DataFileOpen && !s.DataFile.isOpen()) {
        s.DataFileOpen = s.DataFile.create(s.DataFileName);
        // Said once, before the first block, where the times it affects begin.
        for (const std::string& note : UnsetRapidRateNotes(m_setup))
            s.DataFile.writeLine(note);
    }
    return s.DataFileOpen;
}

void TDataListing::WriteDataLine()
{
    TRunState& s = m_state;
    // The end of the file is no block: it has no line, and the listing is complete. A
    // program that listed nothing leaves an empty listing, not the last program's.
    if (s.EndOfProgram && s.Block.empty()) {
        if (ready())
            s.DataFile.flush();
        return;
    }
    if (!ready())
        return;
    const DataLineValues values = dataLineValues(s, m_setup.I(1));
    s.DataFile.writeMade(makeDataLine, std::string_view(reinterpret_cast<const char*>(&values), sizeof values),
                         s.Block.str());
    if (s.SingleBlock || s.TypedEntry)
        s.DataFile.flush(); // the run waits for the user now
}

void TDataListing::WriteTapeSummary()
{
    TRunState& s = m_state;
    if (ready())
        for (const std::string& line : TapeSummaryLines(s, m_setup.RealOr(8, 1.0), UnsetRapidRateNotes(m_setup)))
            s.DataFile.writeLine(line);
    s.DataFile.close();
    s.DataFileOpen = false;
}

} // namespace vork
