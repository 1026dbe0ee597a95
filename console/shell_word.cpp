/*
 * Finds word edges in two steps from a cursor held within the line: over the characters that
 * separate words, then over the word itself. The functions only return an index and leave the line
 * as it is.
 */
#include "console/shell_word.h"

#include <cwctype>

namespace verantis {

namespace {

bool isBlank(wchar_t character) {
    return character == L' ' || character == L'\t';
}

bool inEditorWord(wchar_t character) {
    return std::iswalnum(static_cast<std::wint_t>(character)) != 0 ||
           std::wstring_view(L"*?_-.[]~=").find(character) != std::wstring_view::npos;
}

std::size_t atMost(std::size_t cursor, std::wstring_view line) {
    return cursor < line.size() ? cursor : line.size();
}

}  // namespace

std::size_t shellWordStart(std::wstring_view line, std::size_t cursor) {
    std::size_t start = atMost(cursor, line);
    while (start > 0 && isBlank(line[start - 1])) {
        --start;
    }
    // In "cp docs/a.txt" with the cursor at 13, this stops at 3, after the space; editorWordStart
    // stops at 8, after the slash.
    while (start > 0 && !isBlank(line[start - 1])) {
        --start;
    }
    return start;
}

std::size_t editorWordStart(std::wstring_view line, std::size_t cursor) {
    std::size_t start = atMost(cursor, line);
    while (start > 0 && !inEditorWord(line[start - 1])) {
        --start;
    }
    while (start > 0 && inEditorWord(line[start - 1])) {
        --start;
    }
    return start;
}

std::size_t editorWordEnd(std::wstring_view line, std::size_t cursor) {
    std::size_t end = atMost(cursor, line);
    // From 4 in "docs/a.txt" this passes the slash, and the next loop ends at 10.
    while (end < line.size() && !inEditorWord(line[end])) {
        ++end;
    }
    while (end < line.size() && inEditorWord(line[end])) {
        ++end;
    }
    return end;
}

}  // namespace verantis
