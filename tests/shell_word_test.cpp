// Ctrl-W deletes back to white space, as the shells do, not to punctuation.
#include "console/shell_word.h"

#include <gtest/gtest.h>

#include <string>

namespace verantis {
namespace {

TEST(ShellWord, CtrlWDeletesBackToTheWhiteSpaceBeforeTheWord) {
    const struct {
        std::wstring line;
        std::size_t cursor;
        std::wstring left;
    } cases[] = {
        {L"I said don't", 12, L"I said "},
        {L"see docs/a.txt", 14, L"see "},
        {L"ab  cd  ", 8, L"ab  "},  // the white space after the word goes too
        {L"ab\tcd", 5, L"ab\t"},
        {L"one two three", 7, L"one  three"},  // the word before the cursor
        {L"one two", 5, L"one wo"},            // inside a word: its first part
        {L"caf\u00e9 cr\u00e8me", 10, L"caf\u00e9 "},
        {L"   ", 3, L""},
        {L"word", 0, L"word"},
        {L"", 0, L""},
        {L"ab cd", 99, L"ab "},  // a cursor past the end is at the end
    };
    for (const auto& c : cases) {
        const std::size_t start = shellWordStart(c.line, c.cursor);
        const std::size_t cursor = std::min(c.cursor, c.line.size());
        ASSERT_LE(start, cursor);
        EXPECT_EQ(c.line.substr(0, start) + c.line.substr(cursor), c.left)
            << ::testing::PrintToString(c.line) << " at " << c.cursor;
    }
}

}  // namespace
}  // namespace verantis
