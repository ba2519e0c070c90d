/*
 * Checks that NCBlock's lookups give the same answers as std::string searches of its text:
 * character finds from a position, substring finds, and mayHoldStatement. Each named edit runs on
 * every sample block in three passes: once, twice in a row, and twice after a lookup has already
 * built the block's index. Every pass is checked against the text, so an index left stale by an
 * edit shows up as a mismatch. The last sample block is long enough that, per its comment, it is
 * searched rather than indexed.
 */
#include "analyzer/engine/nc_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vork::NCBlock;

// Every look into the block answers as a search of its text would: each capital and
// some other characters from several starting points, and addresses of several letters.
void expectLooksAgree(const NCBlock& block, const std::string& what)
{
    const std::string& text = block.str();
    // Besides the capitals, the set holds characters that most blocks lack, a tab, a lowercase
    // letter and a byte outside ASCII, so misses are compared as well as hits.
    const std::string singles = "ABCDEFGHIJKLMNOPQRSTUVWXYZ~/<( .-+\t0\xC4z$#";
    // Starts at the size and three past it must give npos, as std::string::find does.
    for (const char c : singles)
        for (const std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{5}, text.size(), text.size() + 3})
            ASSERT_EQ(block.find(c, from), text.find(c, from)) << what << ": '" << c << "' from " << from;
    // Parts such as "5IF" and "PX" span the join between two words, so a match across a word
    // boundary is tested.
    for (const char* part : {"M98", "DRAW", "X1", "G0", "NONE", "", "X", "G04 P", "IF 1", "5IF", "PX", "G02"})
        ASSERT_EQ(block.find(part), text.find(part)) << what << ": \"" << part << "\"";
    ASSERT_EQ(block.mayHoldStatement(), vork::mayHoldStatement(text)) << what;
}

// Where `c` first stands in the block, or its start.
std::size_t where(const NCBlock& block, char c)
{
    const std::size_t at = block.find(c);
    // A missing character maps to 0, so an edit aimed at a letter the block lacks acts on its
    // front instead.
    return at == NCBlock::npos ? 0 : at;
}

TEST(NCBlock, LooksAgreeWithTheTextAfterEveryKindOfEdit)
{
    const struct {
        const char* name;
        std::function<void(NCBlock&)> edit;
    } edits[] = {
        {"assigned a string", [](NCBlock& b) { b = std::string("N20 X5 M98 P12"); }},
        {"assigned a text", [](NCBlock& b) { b = "Y7 DRAW X1"; }},
        {"a letter put over another", [](NCBlock& b) { b.put(where(b, 'X'), 'Q'); }},
        {"a digit put over a letter", [](NCBlock& b) { b.put(where(b, 'G'), '0'); }},
        {"a letter put over a digit", [](NCBlock& b) { b.put(where(b, '1'), 'A'); }},
        {"a letter put at the front", [](NCBlock& b) { b.put(0, 'Z'); }},
        {"a word erased", [](NCBlock& b) { b.erase(where(b, 'G'), 4); }},
        {"the tail erased", [](NCBlock& b) { b.erase(3); }},
        {"edited: text put in front", [](NCBlock& b) { b.edit([](std::string& t) { t.insert(0, "M98 "); }); }},
        {"edited: blanked in place", [](NCBlock& b) { b.edit([](std::string& t) { t.replace(0, 3, "   "); }); }},
        {"cleared", [](NCBlock& b) { b.clear(); }},
        {"a G word blanked", [](NCBlock& b) { b.blank(where(b, 'G'), where(b, 'G') + 3); }},
        {"blanked at the front", [](NCBlock& b) { b.blank(0, 2); }},
        {"blanked past the end", [](NCBlock& b) { b.blank(where(b, 'X'), b.size() + 4); }},
        {"G words taken out",
         [](NCBlock& b) {
             const std::size_t g = where(b, 'G');
             // Takes out two three-character parts with one character kept between them, e.g. for
             // "G91 G01 X1. ..." g is 0 and the parts are [0,3) and [4,7).
             b.eraseParts({{g, g + 3}, {g + 4, g + 7}});
         }},
        {"the front and a part beyond the end taken out", [](NCBlock& b) { b.eraseParts({{0, 1}, {4, b.size() + 9}}); }},
        {"the first X taken out, alone", [](NCBlock& b) {
             const std::size_t x = where(b, 'X');
             if (x != NCBlock::npos)
                 b.eraseParts({{x, x + 1}});
         }},
        {"the second X taken out",
         [](NCBlock& b) {
             // Searches from just past the first X, so a block with only one X gets npos and is
             // left unedited.
             const std::size_t x = b.find('X', where(b, 'X') + 1);
             if (x != NCBlock::npos)
                 b.eraseParts({{x, x + 1}});
         }},
        {"a copy of another block",
         [](NCBlock& b) {
             NCBlock other;
             other = "W3 M98 X1";
             (void)other.find('X'); // its index made before the copy
             b = other;
         }},
    };
    const std::vector<std::string> blocks = {
        "N10 G01 X1. Y2. Z-3. F20.",
        "G91 G01 X1. G04 P1. X1.",
        "X1.2345678901234567890 Y-2. (A LONG COMMENT WITH EVERY LETTER) ZQW",
        "G17 G03 X-4.75 Y-2.5 I-0.25 J0.0 G01 X2.", // nothing but words: other characters are absent
        "I1G2F3 X1",                                // letters that meet when a part goes
        "N10 G01 X1.2345IF 1 G02",                  // two letters either side of sixteen bytes
        "G1 X#3 G2 \xC4",
        std::string(70000, ' ') + "G04 P1. X1.", // too long for the index: searched instead
    };
    for (const auto& text : blocks)
        for (const auto& e : edits) {
            NCBlock block;
            block = text;
            expectLooksAgree(block, "before");
            e.edit(block);
            expectLooksAgree(block, e.name);
            // Each pass restarts from the sample text, so edits from the previous pass do not
            // carry over.
            block = text; // an edit after an edit, with and without an index made before
            e.edit(block);
            e.edit(block);
            expectLooksAgree(block, std::string(e.name) + " twice");
            block = text;
            (void)block.find('A');
            e.edit(block);
            e.edit(block);
            expectLooksAgree(block, std::string(e.name) + " twice, indexed");
        }
}

} // namespace
