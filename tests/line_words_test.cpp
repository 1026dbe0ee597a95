// Ctrl-W deletes back to white space, as the shells do, not to punctuation;
// Alt-Backspace and Alt-D delete the editor's words, which end at
// punctuation; both over UTF-8 by grapheme clusters.
#include "console/line_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace verantis {
namespace {

TEST(LineWords, CtrlWDeletesBackToTheWhiteSpaceBeforeTheWord) {
    const struct {
        std::string line;
        std::size_t cursor;
        std::string left;
    } cases[] = {
        {"I said don't", 12, "I said "},
        {"see docs/a.txt", 14, "see "},
        {"ab  cd  ", 8, "ab  "},  // the white space after the word goes too
        {"ab\tcd", 5, "ab\t"},
        {"one two three", 7, "one  three"},  // the word before the cursor
        {"one two", 5, "one wo"},            // inside a word: its first part
        {"caf\xC3\xA9 cr\xC3\xA8me", 99, "caf\xC3\xA9 "},
        {"a\xC2\xA0"
         "b c",
         6,
         "a\xC2\xA0"
         "b "},  // only spaces and tabs part shell words
        {"   ", 3, ""},
        {"word", 0, "word"},
        {"", 0, ""},
        {"ab cd", 99, "ab "},  // a cursor past the end is at the end
    };
    for (const auto& c : cases) {
        const std::size_t start = shellWordStart(c.line, c.cursor);
        const std::size_t cursor = std::min(c.cursor, c.line.size());
        ASSERT_LE(start, cursor);
        EXPECT_EQ(c.line.substr(0, start) + c.line.substr(cursor), c.left)
            << ::testing::PrintToString(c.line) << " at " << c.cursor;
    }
}

TEST(LineWords, AltBackspaceAndAltDDeleteToTheEndsOfTheEditorsWord) {
    const struct {
        std::string line;
        std::size_t cursor;
        std::string leftByAltBackspace;
        std::string leftByAltD;
    } cases[] = {
        {"I said don't", 12, "I said don'", "I said don't"},
        {"see docs/a.txt", 14, "see docs/", "see docs/a.txt"},
        {"see docs/a.txt", 4, "docs/a.txt", "see /a.txt"},
        {"one two three", 3, " two three", "one three"},  // white space, then the word
        {"a=b_c*d", 7, "", "a=b_c*d"},                    // these characters are in words
        // By clusters and Unicode's letters: a combining mark stays with its
        // letter, and a Chinese word is a word.
        {"ok cafe\xCC\x81", 99, "ok ", "ok cafe\xCC\x81"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text", 0,
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text", " text"},
        {"x \xC3\xA9t\xC3\xA9!", 99, "x ", "x \xC3\xA9t\xC3\xA9!"},
        {"word", 0, "word", ""},
        {"", 0, "", ""},
        {"ab cd", 99, "ab ", "ab cd"},  // a cursor past the end is at the end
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
