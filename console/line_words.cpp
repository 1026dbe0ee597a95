/*
 * Finds word edges by stepping over whole grapheme clusters and testing how each one starts. One
 * loop goes back and one forward while the test gives the wanted answer; the word functions chain
 * them, over the gap first and then the word.
 */
#include "console/line_words.h"

#include "console/unicode_text.h"

namespace verantis {

namespace {

bool isBlank(std::string_view line, std::size_t at) {
    return line[at] == ' ' || line[at] == '\t';
}

// A byte that is no valid UTF-8 ends a word. The listed characters are ASCII, so comparing one
// byte is enough.
bool inEditorWord(std::string_view line, std::size_t at) {
    const Utf8Character first = decodeUtf8(line, at);
    return first.valid && (isLetterOrDigit(first.codePoint) ||
                           std::string_view("*?_-.[]~=").find(line[at]) != std::string_view::npos);
}

// A cursor past the end counts as the line's end, which keeps the reads of `line[at]` in range.
std::size_t atMost(std::size_t cursor, std::string_view line) {
    return cursor < line.size() ? cursor : line.size();
}

// Back from `at` over the clusters for which `test` is `wanted`.
template <typename Test>
std::size_t backOver(std::string_view line, std::size_t at, Test test, bool wanted) {
    while (at > 0) {
        const std::size_t start = previousClusterStart(line, at);
        if (test(line, start) != wanted) {
            break;
        }
        at = start;
    }
    return at;
}

template <typename Test>
std::size_t forwardOver(std::string_view line, std::size_t at, Test test, bool wanted) {
    while (at < line.size() && test(line, at) == wanted) {
        at = nextClusterEnd(line, at);
    }
    return at;
}

}  // namespace

std::size_t shellWordStart(std::string_view line, std::size_t cursor) {
    // In "ls docs  " with the cursor at 9, the blanks lead back to 7, then the word to 3.
    const std::size_t start = backOver(line, atMost(cursor, line), isBlank, true);
    return backOver(line, start, isBlank, false);
}

std::size_t editorWordStart(std::string_view line, std::size_t cursor) {
    const std::size_t start = backOver(line, atMost(cursor, line), inEditorWord, false);
    return backOver(line, start, inEditorWord, true);
}

std::size_t nextEditorWordStart(std::string_view line, std::size_t cursor) {
    return forwardOver(line, atMost(cursor, line), inEditorWord, false);
}

std::size_t editorWordEnd(std::string_view line, std::size_t cursor) {
    return forwardOver(line, nextEditorWordStart(line, cursor), inEditorWord, true);
}

}  // namespace verantis
