#include "workspace/engine/file_compare.h"
#include "workspace/engine/file_compare_search.h"

#include "platform/format.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

namespace mrw {

namespace {

bool isBlankChar(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimTrailing(std::string_view s)
{
    while (!s.empty() && isBlankChar(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeading(std::string_view s)
{
    while (!s.empty() && isBlankChar(s.front()))
        s.remove_prefix(1);
    return s;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The extension with its dot, taken from the name after the last folder separator.
std::string extensionOf(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < start)
        return {};
    return fileName.substr(dot);
}

std::string folderOf(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string withThousands(std::uintmax_t value)
{
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

SourceListError::SourceListError(long index)
    : std::runtime_error(platform::format("Out-of-range SourceList index: %d.", {index}))
{
}

SourceLoadError::SourceLoadError(const std::string& fileName)
    : std::runtime_error("Cannot load file: " + fileName + "\r to source list for processing.")
{
}

// ---- File information ----------------------------------------------------------------

std::string FormatCompareDate(std::time_t when)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    if (!localtime_r(&when, &parts))
        return "BAD FILE DATE";
    return platform::format("%.2d-%s-%.4d %.2d:%.2d:%.2d",
                            {parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                             parts.tm_min, parts.tm_sec});
}

TFileInfo::TFileInfo(std::string fullName)
    : m_fullName(std::move(fullName))
{
    m_folder = folderOf(m_fullName);
    m_name = m_fullName.substr(m_folder.size());
    struct stat info {};
    if (::stat(m_fullName.c_str(), &info) == 0) {
        m_found = true;
        m_size = static_cast<std::uintmax_t>(info.st_size);
        m_modified = info.st_mtime;
        m_readOnly = (info.st_mode & S_IWUSR) == 0;
    }
}

std::string TFileInfo::DateText() const
{
    if (DateTime() == 0)
        return "DATE UNKNOWN";
    return FormatCompareDate(DateTime());
}

std::string TFileInfo::InfoLine() const
{
    if (DateTime() == 0)
        return {};
    std::string attributes = "----";
    if (m_readOnly)
        attributes[0] = 'R';
    if (!m_name.empty() && m_name[0] == '.')
        attributes[3] = 'H';
    return platform::format("%12s  Size: %6s  Date: %s  %s",
                            {m_name, withThousands(m_size), DateText(), attributes});
}

// ---- Source list ---------------------------------------------------------------------

void TSourceList::SetFileName(const std::string& name)
{
    if (name != m_fileName) {
        m_fileName = name;
        m_folder = folderOf(name);
    }
    Unload();
}

void TSourceList::Unload()
{
    // Given back, not only emptied: a large program is read again into fresh memory.
    m_bytes = std::string();
    m_starts = std::vector<std::uint32_t>();
    m_indexed = false;
    m_count = 0;
}

void TSourceList::Load(const std::function<void(std::size_t bytes, std::size_t size)>& tick)
{
    // Read whole into one piece of the file's size (no growing copies of a large program),
    // a few megabytes at a time so the run can report and be cancelled.
    Unload();
    std::FILE* file = std::fopen(m_fileName.c_str(), "rb");
    if (!file)
        throw SourceLoadError(m_fileName);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    std::string bytes;
    struct stat info {};
    if (::fstat(fileno(file), &info) == 0 && info.st_size > 0)
        bytes.resize(static_cast<std::size_t>(info.st_size));
    constexpr std::size_t Piece = std::size_t{4} << 20;
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t read = std::fread(bytes.data() + got, 1, std::min(Piece, bytes.size() - got), file);
        got += read;
        if (read == 0)
            break;
        if (tick)
            tick(got, bytes.size());
    }
    bytes.resize(got);
    char buffer[65536]; // a file that grew since, or one without a size (a pipe)
    while (std::size_t more = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, more);
    if (std::ferror(file) != 0 || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw SourceLoadError(m_fileName);
    SetText(std::move(bytes));
}

namespace {

// Calls `lineStart` with where each line after the first starts (CR LF, LF or a lone CR
// end a line), and with the end of the bytes when the last line has no line end.
template <class LineStart>
void forEachLineStart(std::string_view bytes, LineStart lineStart)
{
    const std::size_t size = bytes.size();
    const char* const text = bytes.data();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Eight bytes at a time to the first that may end a line (one below 14; the first
        // byte the test marks is always such a byte).
        constexpr std::uint64_t Ones = 0x0101010101010101ull;
        for (std::uint64_t word; i + 8 <= size; i += 8) {
            std::memcpy(&word, text + i, 8);
            const std::uint64_t low = (word - 14 * Ones) & ~word & (0x80 * Ones);
            if (low != 0) {
                if constexpr (std::endian::native == std::endian::little)
                    i += static_cast<std::size_t>(std::countr_zero(low) / 8);
                break;
            }
        }
        if (i >= size)
            break;
        const char c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        begin = i + 1;
        lineStart(begin);
    }
    if (begin < size)
        lineStart(size);
}

} // namespace

void TSourceList::SetText(std::string bytes)
{
    m_bytes = std::move(bytes);
    // Counted now, found when a line is first asked for: a file compared with an exact
    // copy of itself never needs its lines apart.
    m_count = 0;
    forEachLineStart(m_bytes, [this](std::size_t) { ++m_count; });
    m_starts.clear();
    m_indexed = false;
    Reset();
}

void TSourceList::index() const
{
    m_starts.reserve(static_cast<std::size_t>(m_count) + 1);
    m_starts.push_back(0);
    forEachLineStart(m_bytes, [this](std::size_t start) { m_starts.push_back(static_cast<std::uint32_t>(start)); });
    m_indexed = true;
}

bool TSourceList::SameText(const TSourceList& other) const
{
    return m_bytes == other.m_bytes;
}

void TSourceList::Reset()
{
    m_firstDifference = 0;
    m_lastDifference = 0;
    m_index = 0;
    m_atEnd = m_index > Last();
}

void TSourceList::Next()
{
    if (m_atEnd)
        throw SourceListError(m_index);
    ++m_index;
    m_atEnd = m_index > Last();
}

void TSourceList::Prev()
{
    if (m_index <= 0)
        throw SourceListError(m_index);
    --m_index;
    m_atEnd = m_index > Last();
}

void TSourceList::MarkDifference()
{
    markLine(m_index + 1);
}

void TSourceList::MarkEnd()
{
    markLine(Count());
}

void TSourceList::markLine(long line)
{
    if (m_firstDifference == 0)
        m_firstDifference = line;
    m_lastDifference = line;
}

std::string_view TSourceList::GetLine(long base, long offset) const
{
    const long position = base + offset;
    if (position > Last())
        return {};
    if (!m_atEnd && position >= 0)
        return Line(position);
    throw SourceListError(position);
}

std::string_view TSourceList::Line(long i) const
{
    if (i < 0 || i >= Count())
        return {};
    if (!m_indexed)
        index();
    const std::size_t begin = m_starts[static_cast<std::size_t>(i)];
    std::size_t end = m_starts[static_cast<std::size_t>(i) + 1];
    // The line end: CR LF, LF or a lone CR; the file's last line may have none.
    const char* const text = m_bytes.data();
    if (end > begin && text[end - 1] == '\n') {
        --end;
        if (end > begin && text[end - 1] == '\r')
            --end;
    } else if (end > begin && text[end - 1] == '\r') {
        --end;
    }
    return std::string_view(text + begin, end - begin);
}

// ---- Line tests ----------------------------------------------------------------------

bool IsBlankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), isBlankChar);
}

bool TCompareTextLines::SetLines(std::string_view a, std::string_view b)
{
    m_a = a;
    m_b = b;
    return a == b;
}

unsigned char FoldCase(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<unsigned char>(c - 32);
    return c;
}

std::string_view ComparedText(std::string_view line, bool excludeLeading)
{
    line = trimTrailing(line);
    return excludeLeading ? trimLeading(line) : line;
}

bool LinesEqualAs(std::string_view a, std::string_view b, bool excludeLeading, bool caseSensitive)
{
    a = ComparedText(a, excludeLeading);
    b = ComparedText(b, excludeLeading);
    return caseSensitive ? a == b : equalIgnoringCase(a, b);
}

bool TCompareTextLines::LinesEqual(std::string_view a, std::string_view b) const
{
    return LinesEqualAs(a, b, m_excludeLeading, m_caseSensitive);
}

namespace {

// Offers each piece of `longer` in order to `take`, which says whether it was found;
// `tick` is called every few thousand pieces. Returns how many were found.
template <class Take>
std::size_t countPieces(std::string_view longer, std::size_t piece, const std::function<void()>& tick, Take take)
{
    std::size_t found = 0;
    std::size_t pieces = 0;
    for (std::size_t at = 0; at < longer.size(); at += piece) {
        if (tick && ++pieces % 4096 == 0)
            tick();
        if (take(longer.substr(at, piece)))
            ++found;
    }
    return found;
}

// The plain search: fast for the lines of an NC program.
std::size_t countFoundPiecesPlain(std::string_view longer, std::string other, std::size_t piece,
                                  const std::function<void()>& tick)
{
    return countPieces(longer, piece, tick, [&other](std::string_view part) {
        const std::size_t where = other.find(part);
        if (where == std::string::npos)
            return false;
        other.erase(where, part.size());
        return true;
    });
}

} // namespace

// The characters of `other` that are still there form a linked list; every run of
// `piece` of them that starts at a character is indexed by its bytes, so the first
// occurrence of a piece is the lowest position under its key. Taking a piece out
// changes only the runs that started up to piece - 1 characters before it.
std::size_t CountFoundPiecesIndexed(std::string_view longer, std::string_view other, std::size_t piece,
                                    const std::function<void()>& tick)
{
    piece = std::clamp<std::size_t>(piece, 1, 5);
    const int n = static_cast<int>(other.size());
    constexpr std::uint64_t None = ~std::uint64_t{0};
    std::vector<int> next(static_cast<std::size_t>(n)), prev(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        next[static_cast<std::size_t>(i)] = i + 1 < n ? i + 1 : -1;
        prev[static_cast<std::size_t>(i)] = i - 1;
    }
    int first = n > 0 ? 0 : -1;
    const auto keyOf = [](std::string_view bytes) {
        std::uint64_t key = bytes.size();
        for (char c : bytes)
            key = (key << 8) | static_cast<unsigned char>(c);
        return key;
    };
    std::vector<std::uint64_t> runAt(static_cast<std::size_t>(n), None);
    std::unordered_map<std::uint64_t, std::set<int>> starts;
    const auto runFrom = [&](int c) {
        std::uint64_t key = piece;
        for (std::size_t k = 0; k < piece; ++k, c = next[static_cast<std::size_t>(c)]) {
            if (c < 0)
                return None;
            key = (key << 8) | static_cast<unsigned char>(other[static_cast<std::size_t>(c)]);
        }
        return key;
    };
    const auto index = [&](int c) {
        const std::uint64_t key = runFrom(c);
        runAt[static_cast<std::size_t>(c)] = key;
        if (key != None)
            starts[key].insert(c);
    };
    const auto unindex = [&](int c) {
        std::uint64_t& key = runAt[static_cast<std::size_t>(c)];
        if (key != None) {
            const auto it = starts.find(key);
            it->second.erase(c);
            if (it->second.empty())
                starts.erase(it);
        }
        key = None;
    };
    for (int i = 0; i < n; ++i)
        index(i);

    return countPieces(longer, piece, tick, [&](std::string_view part) {
        if (part.size() < piece) {
            // The short last piece: one plain search over what is left.
            std::string rest;
            for (int c = first; c >= 0; c = next[static_cast<std::size_t>(c)])
                rest += other[static_cast<std::size_t>(c)];
            return rest.find(part) != std::string::npos;
        }
        const auto it = starts.find(keyOf(part));
        if (it == starts.end())
            return false;
        const int start = *it->second.begin();
        std::vector<int> before;
        for (int b = prev[static_cast<std::size_t>(start)]; b >= 0 && before.size() + 1 < piece;
             b = prev[static_cast<std::size_t>(b)])
            before.push_back(b);
        for (int b : before)
            unindex(b);
        int last = start;
        for (std::size_t k = 0; k < piece; ++k) {
            unindex(last);
            if (k + 1 < piece)
                last = next[static_cast<std::size_t>(last)];
        }
        const int left = prev[static_cast<std::size_t>(start)];
        const int right = next[static_cast<std::size_t>(last)];
        (left >= 0 ? next[static_cast<std::size_t>(left)] : first) = right;
        if (right >= 0)
            prev[static_cast<std::size_t>(right)] = left;
        for (int b : before)
            index(b);
        return true;
    });
}

std::size_t CountFoundPieces(std::string_view longer, std::string_view other, std::size_t piece,
                             const std::function<void()>& tick)
{
    // Past a few hundred characters the plain search grows with the square of the length.
    if (longer.size() <= 512 && other.size() <= 512)
        return countFoundPiecesPlain(longer, std::string(other), piece, tick);
    return CountFoundPiecesIndexed(longer, other, piece, tick);
}

bool TCompareTextLines::LinesSimilar(const std::function<void()>& tick)
{
    const std::string_view a = trimLeading(m_a);
    const std::string_view b = trimLeading(m_b);
    const bool secondLonger = b.size() >= a.size();
    const std::string_view longer = secondLonger ? b : a;
    m_allPiecesFound = false;
    const std::size_t piece = std::clamp<std::size_t>(longer.size() / 5, 1, 5);
    const std::size_t pieces = (longer.size() + piece - 1) / piece;
    if (pieces == 0)
        return false;
    const std::size_t found = CountFoundPieces(longer, secondLonger ? a : b, piece, tick);
    m_allPiecesFound = found == pieces;
    return m_allPiecesFound || found * 100 / pieces >= 60;
}

// ---- The compare run -----------------------------------------------------------------

const char* const NonAsciiMessage = "Non-ASCII Files can't be analyzed.\r(in this version)";

int CompareRow::textFile() const
{
    switch (code) {
    case 'D': case 'E': case 'R': case 'S':
        return 2;
    default:
        return 1;
    }
}

std::string ChangeLabel(char code, bool singleFileDisplay)
{
    switch (code) {
    case 'I': return "Add";
    case 'D': return "Delete";
    case 'E': return "Edit";
    case 'e': return singleFileDisplay ? "Edit" : " to..";
    case 'R': return "Replace";
    case 'r': return singleFileDisplay ? "Replace" : "with..";
    case 'S': return "Shift";
    case '-': return singleFileDisplay ? "Shift" : " left";
    case '+': return singleFileDisplay ? "Shift" : " right";
    case 'A': return "Append";
    default: return {};
    }
}

bool IsRefusedExtension(const std::string& fileName)
{
    static const std::string refused = ".dcu.exe.res.obj.dll.bmp.ico";
    const std::string extension = lowerAscii(extensionOf(fileName));
    // A name ending in a bare dot ("O1234.") has no extension, as one without a dot.
    if (extension.size() < 2)
        return false;
    // Form files would need a text form written beside the user's file; refused too.
    return refused.find(extension) != std::string::npos || extension == ".dfm" || extension == ".~df";
}

FileCompare::FileCompare() = default;

bool FileCompare::PrepareFiles(std::string& file1, std::string& file2)
{
    if (IsRefusedExtension(file1) || IsRefusedExtension(file2))
        throw EOpAction(NonAsciiMessage);
    const bool exchange = TFileInfo(file1).DateTime() < TFileInfo(file2).DateTime();
    if (exchange)
        std::swap(file1, file2);
    m_rows.clear();
    m_list1.SetFileName(file1);
    m_list2.SetFileName(file2);
    return exchange;
}

FileCompare::Outcome FileCompare::CompareFiles(const CompareRunOptions& options, const CompareHooks& hooks)
{
    m_rows.clear();
    m_matches = 0;
    m_blocks = 0;
    m_differencesFound = false;
    m_cancelRequested = false;
    m_options = options;
    m_hooks = hooks;
    if (!m_hooks.clock)
        m_hooks.clock = [] {
            // Asked at every line: the coarse clock is cheap and fine enough for a report
            // every 250 ms.
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
            return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        };
    // Cancel is offered 3 s into the whole run, reading the files included.
    m_lastReport = m_hooks.clock();
    m_cancelTime = m_lastReport + 3000;
    try {
        LoadFiles();
        if (m_list1.Count() == 0 || m_list2.Count() == 0)
            return Outcome::EmptyFiles;
        MainPass();
        if (m_options.differences != DiffDisplay::Both)
            FilterPass();
    } catch (...) {
        m_rows.clear();
        throw;
    }
    return Outcome::Compared;
}

void FileCompare::LoadFiles()
{
    // The last run's lines and marks go before the first file takes their room.
    m_list2.Unload();
    m_changed1 = {};
    m_changed2 = {};
    // The sizes are known only once each file is open: the first file counts as half of
    // the reading, the second's bytes count against both.
    m_list1.Load([this](std::size_t bytes, std::size_t size) {
        Progress(static_cast<long>(bytes), static_cast<long>(size) * 2, CompareStage::Loading);
    });
    const std::size_t first = m_list1.ByteCount();
    m_list2.Load([this, first](std::size_t bytes, std::size_t size) {
        Progress(static_cast<long>(first + bytes), static_cast<long>(first + size), CompareStage::Loading);
    });
}

std::string ProgressText(CompareStage stage, double percent)
{
    switch (stage) {
    case CompareStage::Loading:
        return platform::format("  Loading  %3.1f %%", {percent});
    case CompareStage::Numbering:
        return platform::format("  Numbering  %3.1f %%", {percent});
    case CompareStage::Searching:
        return platform::format("  Searching  %3.1f %%", {percent});
    case CompareStage::Pass1:
        return platform::format("  Pass 1  %3.1f %%", {percent});
    case CompareStage::Pass3:
        return platform::format("  Pass 3  %3.1f %%", {percent});
    }
    return {};
}

void FileCompare::Progress(long value, long total, CompareStage stage)
{
    if (m_cancelRequested) {
        m_cancelRequested = false;
        throw EOpAction("Process Canceled.");
    }
    const std::int64_t now = m_hooks.clock();
    if (now - m_lastReport <= 250)
        return;
    m_lastReport = now;
    if (m_hooks.progress)
        m_hooks.progress(stage, total > 0 ? std::min(100.0, value * 100.0 / total) : 100.0, now >= m_cancelTime);
}

void FileCompare::AppendRow(int block, char code, TSourceList& list)
{
    CompareRow row{block, code, 0, 0};
    (list.ColumnId() == 1 ? row.line1 : row.line2) = list.Index() + 1;
    m_rows.push_back(row);
    list.Next();
}

void FileCompare::AppendMatch()
{
    m_rows.push_back(CompareRow{0, '=', m_list1.Index() + 1, m_list2.Index() + 1});
    m_list1.Next();
    m_list2.Next();
}

bool FileCompare::LastRowContinues(char code, long line, bool file1) const
{
    if (m_rows.empty() || m_rows.back().code != code)
        return false;
    return (file1 ? m_rows.back().line1 : m_rows.back().line2) == line;
}

namespace {

// The words of an NC line, each letter starting one that takes the characters up to the
// next letter or blank ("G01X1.5 F10." is G01, X1.5, F10.), as sorted keys of their text.
std::vector<std::uint64_t> ncWords(std::string_view line, bool caseSensitive)
{
    std::vector<std::uint64_t> words;
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (std::size_t at = 0; at < line.size();) {
        if (isBlankChar(line[at])) {
            ++at;
            continue;
        }
        std::uint64_t key = 0xCBF29CE484222325ull;
        do {
            const auto c = static_cast<unsigned char>(line[at]);
            key = (key ^ (caseSensitive ? c : FoldCase(c))) * 0x100000001B3ull;
            ++at;
        } while (at < line.size() && !isLetter(line[at]) && !isBlankChar(line[at]));
        words.push_back(key);
    }
    std::sort(words.begin(), words.end());
    return words;
}

// How many words two lines share, each word of one counted against one of the other.
int sharedWords(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b)
{
    int shared = 0;
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++shared, ++i, ++j;
        }
    }
    return shared;
}

} // namespace

void FileCompare::PairLeftOvers()
{
    // Past this many pairings weighed in one stretch, or in all of them together, lines
    // pair in order: a pair of unrelated programs is one long run of left-overs.
    constexpr long MostWeighed = 1 << 16;
    const long count1 = m_list1.Count(), count2 = m_list2.Count();
    long budget = 16 * (count1 + count2) + MostWeighed;
    long i1 = m_head, i2 = m_head;
    while (i1 < count1 - m_tail || i2 < count2 - m_tail) {
        if (i1 < count1 && i2 < count2 && ChangedMark(1, i1) == 0 && ChangedMark(2, i2) == 0) {
            ++i1, ++i2;
            continue;
        }
        long end1 = i1, end2 = i2;
        while (end1 < count1 && ChangedMark(1, end1) != 0)
            ++end1;
        while (end2 < count2 && ChangedMark(2, end2) != 0)
            ++end2;
        if (end1 == i1 && end2 == i2)
            break; // a kept line without its partner: the alignment is short of one
        // The shorter side's lines each pair with one of the longer side's, in order; the
        // pairing that shares the most words leaves the others alone.
        const bool firstLonger = end1 - i1 > end2 - i2;
        TSourceList& longList = firstLonger ? m_list1 : m_list2;
        TSourceList& shortList = firstLonger ? m_list2 : m_list1;
        std::vector<char>& longMarks = firstLonger ? m_changed1 : m_changed2;
        const long longFrom = firstLonger ? i1 : i2, shortFrom = firstLonger ? i2 : i1;
        const long longCount = (firstLonger ? end1 : end2) - longFrom;
        const long shortCount = (firstLonger ? end2 : end1) - shortFrom;
        const long spare = longCount - shortCount;
        i1 = end1;
        i2 = end2;
        const long cells = shortCount * (spare + 1);
        if (spare == 0 || shortCount == 0 || cells > std::min(MostWeighed, budget))
            continue; // paired in order, the spare lines left at the end
        budget -= cells;
        Progress(i1, count1, CompareStage::Pass1);
        const auto wordsOf = [this](const TSourceList& list, long from, long count) {
            std::vector<std::vector<std::uint64_t>> words;
            for (long k = 0; k < count; ++k)
                words.push_back(ncWords(list.Line(from + k), m_options.caseSensitive));
            return words;
        };
        const auto longWords = wordsOf(longList, longFrom, longCount);
        const auto shortWords = wordsOf(shortList, shortFrom, shortCount);
        // best[s][k]: the most words shared when the first s short lines are paired and k
        // long lines were left alone before the last of them; ties keep the pairs early.
        const long width = spare + 1;
        std::vector<int> best(static_cast<std::size_t>((shortCount + 1) * width), -1);
        const auto at = [&](long s, long k) -> int& { return best[static_cast<std::size_t>(s * width + k)]; };
        for (long k = 0; k < width; ++k)
            at(0, k) = 0;
        for (long s = 1; s <= shortCount; ++s) {
            for (long k = 0; k < width; ++k) {
                // Short line s - 1 pairs with long line s - 1 + k.
                const int paired = at(s - 1, k) + sharedWords(longWords[static_cast<std::size_t>(s - 1 + k)],
                                                              shortWords[static_cast<std::size_t>(s - 1)]);
                at(s, k) = std::max(paired, k > 0 ? at(s, k - 1) : -1);
            }
        }
        // Back from the end: where a stretch keeps its total without pairing, the long line
        // there is left alone.
        std::vector<char> alone(static_cast<std::size_t>(longCount), 1);
        long s = shortCount, k = spare;
        while (s > 0) {
            if (k > 0 && at(s, k) == at(s, k - 1)) {
                --k;
                continue;
            }
            alone[static_cast<std::size_t>(s - 1 + k)] = 0;
            --s;
        }
        for (long l = 0; l < longCount; ++l)
            if (alone[static_cast<std::size_t>(l)])
                longMarks[static_cast<std::size_t>(longFrom + l - m_head)] = 2;
    }
}

char FileCompare::ChangedMark(int file, long line) const
{
    const std::vector<char>& marks = file == 1 ? m_changed1 : m_changed2;
    const long at = line - m_head;
    return at >= 0 && at < static_cast<long>(marks.size()) ? marks[static_cast<std::size_t>(at)] : 0;
}

void FileCompare::SkipMatches(long count, long total)
{
    constexpr long Step = 1 << 16;
    for (long done = 0; done < count;) {
        const long step = std::min(Step, count - done);
        Progress(m_list1.Index(), total, CompareStage::Pass1);
        for (long k = 0; k < step; ++k) {
            m_list1.Next();
            m_list2.Next();
        }
        done += step;
    }
    m_matches += count;
}

void FileCompare::MainPass()
{
    const bool showAll = m_options.matches == MatchDisplay::All;
    const bool adjacent = m_options.matches == MatchDisplay::Adjacent;
    bool adjacentPending = false;
    const long total = std::max(m_list1.Last(), m_list2.Last());
    m_list1.Reset();
    m_list2.Reset();
    TCompareTextLines test(m_options.excludeLeadingWhitespace, m_options.caseSensitive);
    {
        LineAlignment alignment = AlignLines(m_list1, m_list2, m_options, [this](CompareStage stage, long done, long of) {
            Progress(done, of, stage);
        });
        m_changed1 = std::move(alignment.changed1);
        m_changed2 = std::move(alignment.changed2);
        m_head = alignment.head;
        m_tail = alignment.tail;
    }
    PairLeftOvers();
    // Room for every row at once: a list of millions of matching lines is not copied as it
    // grows, and the pages never reached are never taken.
    if (showAll)
        m_rows.reserve(static_cast<std::size_t>(m_list1.Count() + m_list2.Count()));

    while (!m_list1.AtEnd() && !m_list2.AtEnd()) {
        // The shared start and end match line for line: walked past at once unless they
        // are shown (the first line of the end frames the last block).
        const long rest1 = m_list1.Count() - m_list1.Index();
        const bool inTail = rest1 <= m_tail && rest1 == m_list2.Count() - m_list2.Index();
        if (!showAll && !adjacentPending && (m_list1.Index() < m_head || inTail)) {
            SkipMatches(inTail ? rest1 : m_head - m_list1.Index(), total);
            continue;
        }
        Progress(m_list1.Index(), total, CompareStage::Pass1);
        test.SetLines(m_list1.CurrentLine(), m_list2.CurrentLine());
        // Lines the alignment keeps are compared all the same, as two different lines may
        // share a key; two it leaves out match too when equal, where a large pair of
        // unrelated files made it settle for an alignment short of the best.
        const char changed1 = ChangedMark(1, m_list1.Index());
        const char changed2 = ChangedMark(2, m_list2.Index());
        if ((changed1 == 0) == (changed2 == 0) && test.Equal()) {
            if (showAll || adjacentPending) {
                adjacentPending = false;
                AppendMatch();
            } else {
                m_list1.Next();
                m_list2.Next();
            }
            ++m_matches;
            continue;
        }
        m_differencesFound = true;
        if (!adjacentPending && adjacent && m_list1.Index() > 0 && m_list2.Index() > 0
            && !(!m_rows.empty() && m_rows.back().line1 == m_list1.Index())) {
            m_list1.Prev();
            m_list2.Prev();
            AppendMatch();
        }
        adjacentPending = adjacent;

        // Where the difference starts in both files, as the summary reports it.
        m_list1.MarkDifference();
        m_list2.MarkDifference();
        // Lines left over in both files face each other as pairs; what one file has more
        // is added or deleted.
        const bool added = changed1 == 2 || (changed1 != 0 && changed2 == 0);
        const bool deleted = changed2 == 2 || (changed2 != 0 && changed1 == 0);
        if (added) {
            if (!LastRowContinues('I', m_list1.Index(), true))
                ++m_blocks;
            AppendRow(m_blocks, 'I', m_list1);
        } else if (deleted) {
            if (!LastRowContinues('D', m_list2.Index(), false))
                ++m_blocks;
            AppendRow(m_blocks, 'D', m_list2);
        } else {
            const bool similar = test.LinesSimilar([&] { Progress(m_list1.Index(), total, CompareStage::Pass1); });
            ++m_blocks;
            if (!similar) {
                AppendRow(m_blocks, 'R', m_list2);
                AppendRow(m_blocks, 'r', m_list1);
            } else if (test.AllPiecesFound()) {
                const bool shorter = m_list1.CurrentLine().size() < m_list2.CurrentLine().size();
                AppendRow(m_blocks, 'S', m_list2);
                AppendRow(m_blocks, shorter ? '-' : '+', m_list1);
            } else {
                AppendRow(m_blocks, 'E', m_list2);
                AppendRow(m_blocks, 'e', m_list1);
            }
        }
    }

    // What is left of one file: its lines are the difference, first and last, and the
    // other file's is at its end.
    const auto appendRest = [&](TSourceList& list, TSourceList& other, char code) {
        if (list.AtEnd())
            return;
        m_differencesFound = true;
        ++m_blocks;
        other.MarkEnd();
        while (!list.AtEnd()) {
            Progress(list.Index(), total, CompareStage::Pass1);
            list.MarkDifference();
            AppendRow(m_blocks, code, list);
        }
    };
    appendRest(m_list2, m_list1, 'D');
    appendRest(m_list1, m_list2, 'A');
}

void FileCompare::FilterPass()
{
    const bool firstOnly = m_options.differences == DiffDisplay::FirstFile;
    const long total = static_cast<long>(m_rows.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Progress(static_cast<long>(i), total, CompareStage::Pass3);
        const CompareRow& row = m_rows[i];
        if ((firstOnly ? row.line1 : row.line2) != 0)
            m_rows[kept++] = row;
    }
    m_rows.resize(kept);
}

std::string FileCompare::ResultText() const
{
    if (!m_differencesFound) {
        std::string text = "  *** Files are Identical. ***";
        if (m_options.excludeLeadingWhitespace || !m_options.caseSensitive)
            text += "  --- (for options set)";
        return text;
    }
    std::string text = m_blocks == 1 ? std::string("  There is 1 difference.")
                                     : platform::format("  There are %d differences.", {m_blocks});
    if (m_rows.size() <= 1 && (m_rows.empty() || m_rows.front().block == 0))
        text += m_options.differences == DiffDisplay::FirstFile ? "  Lines were deleted from previous file."
                                                                 : "  Lines were added to current file.";
    return text;
}

std::string_view FileCompare::RowText(const CompareRow& row) const
{
    return row.textFile() == 1 ? m_list1.Line(row.line1 - 1) : m_list2.Line(row.line2 - 1);
}

} // namespace mrw
