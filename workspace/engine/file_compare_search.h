#pragma once
// The compare's search: which lines of two files a shortest list of added and deleted
// lines leaves out, so that the rest of both files agree in order.
#include "workspace/engine/file_compare.h"

#include <functional>
#include <string_view>
#include <vector>

namespace mrw {

// A line as the compare weighs it: without trailing blanks and control characters, and
// without leading ones when they are excluded.
std::string_view ComparedText(std::string_view line, bool excludeLeading);
// Letter case folded for ASCII and the Latin-1 letters.
unsigned char FoldCase(unsigned char c);
// TCompareTextLines::LinesEqual with its options given.
bool LinesEqualAs(std::string_view a, std::string_view b, bool excludeLeading, bool caseSensitive);

struct LineAlignment {
    // Lines at the start and at the end that the files share line for line.
    long head = 0, tail = 0;
    // By line of each file between those: 1 where the line is not one of the lines both
    // keep.
    std::vector<char> changed1, changed2;
};

// Aligns `newer` (file 1) and `older` (file 2) as the options count lines equal. The
// shared start and end are taken off first, so only the lines between are numbered and
// searched. `progress` (stage, done, total) is called now and then; it may throw to end
// the search.
LineAlignment AlignLines(const TSourceList& newer, const TSourceList& older, const CompareRunOptions& options,
                         const std::function<void(CompareStage, long done, long total)>& progress);

} // namespace mrw
