// Ctrl-W deletes back to white space, as the shells do, not to punctuation;
// Alt-Backspace and Alt-D delete the editor's words, which end at
// punctuation.
#include "console/shell_word.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(EditorWord, AltBackspaceAndAltDDeleteToTheEndsOfTheEditorsWord) {
    const struct {
        std::wstring line;
        std::size_t cursor;
        std::wstring leftByAltBackspace;
        std::wstring leftByAltD;
    } cases[] = {
        {L"I said don't", 12, L"I said don'", L"I said don't"},
        {L"see docs/a.txt", 14, L"see docs/", L"see docs/a.txt"},
        {L"see docs/a.txt", 4, L"docs/a.txt", L"see /a.txt"},
        {L"one two three", 3, L" two three", L"one three"},  // white space, then the word
        {L"a=b_c*d", 7, L"", L"a=b_c*d"},                    // these characters are in words
        {L"word", 0, L"word", L""},
        {L"", 0, L"", L""},
        {L"ab cd", 99, L"ab ", L"ab cd"},  // a cursor past the end is at the end
    };
    for (const auto& c : cases) {
        const std::size_t cursor = std::min(c.cursor, c.line.size());
        const std::size_t start = editorWordStart(c.line, c.cursor);
        const std::size_t end = editorWordEnd(c.line, c.cursor);
        ASSERT_LE(start, cursor);
        ASSERT_GE(end, cursor);
        EXPECT_EQ(c.line.substr(0, start) + c.line.substr(cursor), c.leftByAltBackspace)
            << ::testing::PrintToString(c.line) << " at " << c.cursor;
        EXPECT_EQ(c.line.substr(0, cursor) + c.line.substr(end), c.leftByAltD)
            << ::testing::PrintToString(c.line) << " at " << c.cursor;
    }
}

}  // namespace
}  // namespace verantis
