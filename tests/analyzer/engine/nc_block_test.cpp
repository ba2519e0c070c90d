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
    const std::string singles = "ABCDEFGHIJKLMNOPQRSTUVWXYZ~/<( .-0\xC4z";
    for (const char c : singles)
        for (const std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{5}, text.size(), text.size() + 3})
            ASSERT_EQ(block.find(c, from), text.find(c, from)) << what << ": '" << c << "' from " << from;
    for (const char* part : {"M98", "DRAW", "X1", "G0", "NONE", "", "X"})
        ASSERT_EQ(block.find(part), text.find(part)) << what << ": \"" << part << "\"";
}

// Where `c` first stands in the block, or its start.
std::size_t where(const NCBlock& block, char c)
{
    const std::size_t at = block.find(c);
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
        std::string(70000, ' ') + "G01 X1.", // too long for the index: searched instead
    };
    for (const auto& text : blocks)
        for (const auto& e : edits) {
            NCBlock block;
            block = text;
            expectLooksAgree(block, "before");
            e.edit(block);
            expectLooksAgree(block, e.name);
            block = text; // an edit after an edit
            e.edit(block);
            e.edit(block);
            expectLooksAgree(block, std::string(e.name) + " twice");
        }
}

} // namespace
