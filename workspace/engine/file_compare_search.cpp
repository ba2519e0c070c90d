#include "workspace/engine/file_compare_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace mrw {

namespace {

// The lines that count as equal (see LinesEqual) get the same key. The line is taken eight
// bytes at a time, letters folded first unless case counts.
std::uint64_t lineKey(std::string_view line, bool excludeLeading, bool caseSensitive)
{
    static const auto folded = [] {
        std::array<unsigned char, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[static_cast<std::size_t>(c)] = FoldCase(static_cast<unsigned char>(c));
        return table;
    }();
    line = ComparedText(line, excludeLeading);
    constexpr std::uint64_t Odd = 0x9E3779B97F4A7C15ull;
    std::uint64_t key = Odd ^ line.size();
    const auto mix = [&key](std::uint64_t word) {
        key = (key ^ word) * Odd;
        key ^= key >> 32;
    };
    const auto wordAt = [&](std::size_t at, std::size_t bytes) {
        std::uint64_t word = 0;
        if (caseSensitive && bytes == 8)
            std::memcpy(&word, line.data() + at, 8);
        else
            for (std::size_t k = 0; k < bytes; ++k) {
                const auto byte = static_cast<unsigned char>(line[at + k]);
                word |= std::uint64_t{caseSensitive ? byte : folded[byte]} << (8 * k);
            }
        return word;
    };
    std::size_t at = 0;
    for (; at + 8 <= line.size(); at += 8)
        mix(wordAt(at, 8));
    if (at < line.size())
        mix(wordAt(at, line.size() - at));
    key *= Odd;
    return key ^ (key >> 29);
}

// Gives the lines of both files numbers: lines equal as the options count them share one,
// by a 64-bit key of their text. Two different lines that happen to share a key would
// only make the alignment poorer, never hide a difference: the walk compares every pair
// of lines it is given as equal before it takes them as matching. The table grows with
// the kinds of lines, so a program that repeats itself keeps it small; a slot holds half
// of a key and a number (eight bytes), the whole key is kept once per number.
class LineNumbering {
public:
    LineNumbering(const CompareRunOptions& options, std::function<void(long done, long total)> tick)
        : m_options(options), m_tick(std::move(tick)), m_slots(1024, Slot{0, -1})
    {
    }

    // Numbers lines [from, to) of the list.
    std::vector<int> number(const TSourceList& list, long from, long to)
    {
        const std::size_t count = static_cast<std::size_t>(std::max(0L, to - from));
        std::vector<int> out(count);
        // A large table is asked a few lines ahead, so its slots are read while the lines
        // before are numbered.
        constexpr std::size_t Ahead = 16;
        std::uint64_t keys[Ahead];
        const auto keyOf = [&](std::size_t i) {
            return lineKey(list.Line(from + static_cast<long>(i)), m_options.excludeLeadingWhitespace,
                           m_options.caseSensitive);
        };
        for (std::size_t i = 0; i < std::min(Ahead, count); ++i)
            keys[i] = keyOf(i);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t key = keys[i % Ahead];
            if (i + Ahead < count) {
                keys[i % Ahead] = keyOf(i + Ahead);
                __builtin_prefetch(&m_slots[static_cast<std::size_t>(keys[i % Ahead]) & (m_slots.size() - 1)]);
            }
            out[i] = numberOf(key);
            if (m_tick && (i + 1) % (1 << 16) == 0)
                m_tick(static_cast<long>(i + 1), static_cast<long>(count));
        }
        return out;
    }

    std::size_t count() const { return m_keys.size(); }

private:
    struct Slot {
        std::uint32_t high; // the key's upper half
        int number;
    };

    int numberOf(std::uint64_t key)
    {
        const std::size_t mask = m_slots.size() - 1;
        const auto high = static_cast<std::uint32_t>(key >> 32);
        std::size_t slot = static_cast<std::size_t>(key) & mask;
        while (m_slots[slot].number >= 0) {
            if (m_slots[slot].high == high && m_keys[static_cast<std::size_t>(m_slots[slot].number)] == key)
                return m_slots[slot].number;
            slot = (slot + 1) & mask;
        }
        const int number = static_cast<int>(m_keys.size());
        m_slots[slot] = Slot{high, number};
        m_keys.push_back(key);
        if (m_keys.size() * 2 > m_slots.size())
            grow();
        return number;
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0, -1});
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot& entry : old) {
            if (entry.number < 0)
                continue;
            std::size_t slot = static_cast<std::size_t>(m_keys[static_cast<std::size_t>(entry.number)]) & mask;
            while (m_slots[slot].number >= 0)
                slot = (slot + 1) & mask;
            m_slots[slot] = entry;
        }
    }

    const CompareRunOptions& m_options;
    std::function<void(long, long)> m_tick;
    std::vector<Slot> m_slots;
    std::vector<std::uint64_t> m_keys;
};

// Finds which elements of two sequences a shortest edit script leaves out, by searching
// from both ends at once for the middle of the script and dividing the sequences there
// (linear space; time grows with the length times the number of differences). In a part
// whose search grows dear (a pair of unrelated programs) it divides at the furthest place
// reached instead, which keeps the time near linear at the price of a few more lines.
class ShortestEdit {
public:
    ShortestEdit(const std::vector<int>& a, const std::vector<int>& b, std::vector<char>& leftA,
                 std::vector<char>& leftB, std::function<void(long settled)> tick)
        : m_a(a), m_b(b), m_leftA(leftA), m_leftB(leftB), m_tick(std::move(tick))
    {
        const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
        m_offset = m + 1;
        // Only the diagonals a search reaches are ever written: the rest stays untouched.
        m_forward.reset(new long[static_cast<std::size_t>(n + m + 3)]);
        m_backward.reset(new long[static_cast<std::size_t>(n + m + 3)]);
        // Between one and two times the square root of the diagonals, and never so low that
        // a program with a few thousand changed lines is aligned less than best.
        long grow = 1;
        for (long diagonals = n + m + 3; diagonals != 0; diagonals >>= 2)
            grow <<= 1;
        m_dear = std::max(4096L, grow);
    }

    void run()
    {
        struct Part {
            long xoff, xlim, yoff, ylim;
            bool exact;
        };
        std::vector<Part> parts{{0, static_cast<long>(m_a.size()), 0, static_cast<long>(m_b.size()), false}};
        while (!parts.empty()) {
            Part p = parts.back();
            parts.pop_back();
            while (p.xoff < p.xlim && p.yoff < p.ylim && a(p.xoff) == b(p.yoff))
                ++p.xoff, ++p.yoff;
            while (p.xoff < p.xlim && p.yoff < p.ylim && a(p.xlim - 1) == b(p.ylim - 1))
                --p.xlim, --p.ylim;
            if (p.xoff == p.xlim || p.yoff == p.ylim) {
                for (long x = p.xoff; x < p.xlim; ++x)
                    m_leftA[static_cast<std::size_t>(x)] = 1;
                for (long y = p.yoff; y < p.ylim; ++y)
                    m_leftB[static_cast<std::size_t>(y)] = 1;
                m_settled = p.xlim;
                continue;
            }
            const Split split = middle(p.xoff, p.xlim, p.yoff, p.ylim, p.exact);
            // The lower part first, so the settled place only moves on.
            parts.push_back({split.x, p.xlim, split.y, p.ylim, split.upperExact});
            parts.push_back({p.xoff, split.x, p.yoff, split.y, split.lowerExact});
        }
    }

private:
    struct Split {
        long x, y;
        bool lowerExact, upperExact;
    };

    int a(long x) const { return m_a[static_cast<std::size_t>(x)]; }
    int b(long y) const { return m_b[static_cast<std::size_t>(y)]; }
    long& forward(long d) { return m_forward[static_cast<std::size_t>(d + m_offset)]; }
    long& backward(long d) { return m_backward[static_cast<std::size_t>(d + m_offset)]; }

    // How many elements from p and q on (or before them) are equal, at most `most`. Most
    // runs end at once; a program that repeats itself makes some long, so past the first
    // four they are compared four at a time.
    static long runAfter(const int* p, const int* q, long most)
    {
        long k = 0;
        for (; k < most && k < 4; ++k)
            if (p[k] != q[k])
                return k;
        for (; k + 4 <= most && std::memcmp(p + k, q + k, 4 * sizeof(int)) == 0; k += 4) {
        }
        while (k < most && p[k] == q[k])
            ++k;
        return k;
    }

    static long runBefore(const int* p, const int* q, long most)
    {
        long k = 0;
        for (; k < most && k < 4; ++k)
            if (p[-k - 1] != q[-k - 1])
                return k;
        for (; k + 4 <= most && std::memcmp(p - k - 4, q - k - 4, 4 * sizeof(int)) == 0; k += 4) {
        }
        while (k < most && p[-k - 1] == q[-k - 1])
            ++k;
        return k;
    }

    void work(long steps)
    {
        m_work += steps;
        if (m_work >= (1L << 20)) {
            m_work = 0;
            if (m_tick)
                m_tick(m_settled);
        }
    }

    // Diagonal d holds the places with x - y = d. Each round the furthest place of every
    // diagonal within reach of one more step is extended along its equal elements, forward
    // from the start and backward from the end; where the two searches meet lies the
    // middle of a shortest script.
    Split middle(long xoff, long xlim, long yoff, long ylim, bool exact)
    {
        // Kept in locals: the stores to the diagonals would otherwise make the compiler
        // read the members again at every diagonal.
        long* const fd = m_forward.get() + m_offset;
        long* const bd = m_backward.get() + m_offset;
        const int* const av = m_a.data();
        const int* const bv = m_b.data();
        const long dmin = xoff - ylim, dmax = xlim - yoff;
        const long fmid = xoff - yoff, bmid = xlim - ylim;
        const bool odd = ((fmid - bmid) & 1) != 0;
        long fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        fd[fmid] = xoff;
        bd[bmid] = xlim;
        constexpr long Before = -1, Beyond = std::numeric_limits<long>::max();
        for (long cost = 1;; ++cost) {
            long steps = 0;
            if (fmin > dmin)
                fd[--fmin - 1] = Before;
            else
                ++fmin;
            if (fmax < dmax)
                fd[++fmax + 1] = Before;
            else
                --fmax;
            for (long d = fmax; d >= fmin; d -= 2) {
                const long low = fd[d - 1], high = fd[d + 1];
                long x = low >= high ? low + 1 : high;
                long y = x - d;
                const long run = runAfter(av + x, bv + y, std::min(xlim - x, ylim - y));
                x += run;
                y += run;
                steps += run + 1;
                fd[d] = x;
                if (odd && bmin <= d && d <= bmax && bd[d] <= x)
                    return {x, y, true, true};
            }
            if (bmin > dmin)
                bd[--bmin - 1] = Beyond;
            else
                ++bmin;
            if (bmax < dmax)
                bd[++bmax + 1] = Beyond;
            else
                --bmax;
            for (long d = bmax; d >= bmin; d -= 2) {
                const long low = bd[d - 1], high = bd[d + 1];
                long x = low < high ? low : high - 1;
                long y = x - d;
                const long run = runBefore(av + x, bv + y, std::min(x - xoff, y - yoff));
                x -= run;
                y -= run;
                steps += run + 1;
                bd[d] = x;
                if (!odd && fmin <= d && d <= fmax && x <= fd[d])
                    return {x, y, true, true};
            }
            work(steps);
            if (!exact && cost >= m_dear)
                return furthest(xoff, xlim, yoff, ylim, fmin, fmax, bmin, bmax);
        }
    }

    // The place either search has taken furthest from its own end: the part it closes is
    // a shortest script, the other part is searched again.
    Split furthest(long xoff, long xlim, long yoff, long ylim, long fmin, long fmax, long bmin, long bmax)
    {
        long forwardBest = -1, forwardX = xoff;
        for (long d = fmax; d >= fmin; d -= 2) {
            long x = std::min(forward(d), xlim);
            long y = x - d;
            if (y > ylim)
                x = ylim + d, y = ylim;
            if (x + y > forwardBest)
                forwardBest = x + y, forwardX = x;
        }
        long backwardBest = std::numeric_limits<long>::max(), backwardX = xlim;
        for (long d = bmax; d >= bmin; d -= 2) {
            long x = std::max(xoff, backward(d));
            long y = x - d;
            if (y < yoff)
                x = yoff + d, y = yoff;
            if (x + y < backwardBest)
                backwardBest = x + y, backwardX = x;
        }
        if (forwardBest - (xoff + yoff) > (xlim + ylim) - backwardBest)
            return {forwardX, forwardBest - forwardX, true, false};
        return {backwardX, backwardBest - backwardX, false, true};
    }

    const std::vector<int>& m_a;
    const std::vector<int>& m_b;
    std::vector<char>& m_leftA;
    std::vector<char>& m_leftB;
    std::function<void(long)> m_tick;
    std::unique_ptr<long[]> m_forward, m_backward;
    long m_offset = 0;
    long m_dear = 0;
    long m_work = 0;
    long m_settled = 0;
};

} // namespace

LineAlignment AlignLines(const TSourceList& newer, const TSourceList& older, const CompareRunOptions& options,
                         const std::function<void(CompareStage, long, long)>& progress)
{
    LineAlignment out;
    const long count1 = newer.Count(), count2 = older.Count();
    const long shorter = std::min(count1, count2);
    if (newer.SameText(older)) {
        out.head = shorter;
        return out;
    }
    // The shared start and end, as diff takes them off: most edits leave the bulk of a
    // program as it was, and those lines need no number.
    const auto equal = [&](long i1, long i2) {
        return LinesEqualAs(newer.Line(i1), older.Line(i2), options.excludeLeadingWhitespace, options.caseSensitive);
    };
    constexpr long ReportEvery = 1 << 16;
    long& head = out.head;
    while (head < shorter && equal(head, head))
        if (++head % ReportEvery == 0)
            progress(CompareStage::Numbering, head, shorter);
    long& tail = out.tail;
    while (tail < shorter - head && equal(count1 - 1 - tail, count2 - 1 - tail))
        if (++tail % ReportEvery == 0)
            progress(CompareStage::Numbering, head + tail, shorter);
    out.changed1.assign(static_cast<std::size_t>(count1 - head - tail), 0);
    out.changed2.assign(static_cast<std::size_t>(count2 - head - tail), 0);
    if (out.changed1.empty() && out.changed2.empty())
        return out;

    // The older file is searched as the first sequence, as a difference is read from the
    // older version to the newer.
    LineNumbering numbering(options, [&](long done, long total) { progress(CompareStage::Numbering, done, total); });
    std::vector<int> olderNumbers = numbering.number(older, head, count2 - tail);
    std::vector<int> newerNumbers = numbering.number(newer, head, count1 - tail);

    // A line without an equal in the other file is never kept: the search runs on the
    // others only, which is where a long inserted or rewritten part costs nothing.
    enum : unsigned char { InOlder = 1, InNewer = 2 };
    std::vector<unsigned char> where(numbering.count(), 0);
    for (int n : olderNumbers)
        where[static_cast<std::size_t>(n)] |= InOlder;
    for (int n : newerNumbers)
        where[static_cast<std::size_t>(n)] |= InNewer;
    const auto inBoth = [&where](int n) { return where[static_cast<std::size_t>(n)] == (InOlder | InNewer); };
    // Each file's lines searched, marked 0 until the search tells, and closed up.
    const auto searched = [&](std::vector<int>& lines, std::vector<char>& changed) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            changed[i] = inBoth(lines[i]) ? 0 : 1;
        lines.erase(std::remove_if(lines.begin(), lines.end(), [&](int n) { return !inBoth(n); }), lines.end());
    };
    searched(olderNumbers, out.changed2);
    searched(newerNumbers, out.changed1);
    std::vector<char> leftA(olderNumbers.size(), 0), leftB(newerNumbers.size(), 0);
    const long total = static_cast<long>(olderNumbers.size());
    ShortestEdit search(olderNumbers, newerNumbers, leftA, leftB,
                        [&](long settled) { progress(CompareStage::Searching, settled, total); });
    search.run();
    const auto place = [](const std::vector<char>& left, std::vector<char>& changed) {
        std::size_t k = 0;
        for (char& mark : changed)
            if (mark == 0)
                mark = left[k++];
    };
    place(leftA, out.changed2);
    place(leftB, out.changed1);
    return out;
}

} // namespace mrw
