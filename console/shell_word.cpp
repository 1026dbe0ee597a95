#include "console/shell_word.h"

namespace verantis {

namespace {

bool isBlank(wchar_t character) {
    return character == L' ' || character == L'\t';
}

}  // namespace

std::size_t shellWordStart(std::wstring_view line, std::size_t cursor) {
    std::size_t start = cursor < line.size() ? cursor : line.size();
    while (start > 0 && isBlank(line[start - 1])) {
        --start;
    }
    while (start > 0 && !isBlank(line[start - 1])) {
        --start;
    }
    return start;
}

}  // namespace verantis
