// Windows has no wcwidth: a combining mark is what the system's character
// types call nonspacing and no letter, and the wide characters are the ranges that Unicode
// gives East Asian Wide or Fullwidth (Hangul, CJK, kana, fullwidth forms, the
// emoji pictographs).
#include <windows.h>

#include "console/display_width.h"

namespace verantis {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range wideRanges[] = {
    {0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

bool isNonspacing(char32_t character) {
    // The system's types are of UTF-16 units: a character beyond them has
    // none.
    if (character > 0xFFFF) {
        return false;
    }
    const auto unit = static_cast<wchar_t>(character);
    WORD type = 0;
    // A letter with an accent of its own is nonspacing to them too.
    return ::GetStringTypeW(CT_CTYPE3, &unit, 1, &type) != 0 && (type & C3_NONSPACING) != 0 &&
           (type & C3_ALPHA) == 0;
}

}  // namespace

int characterWidth(char32_t character) {
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
        return -1;
    }
    if (isNonspacing(character)) {
        return 0;
    }
    for (const Range& range : wideRanges) {
        if (character >= range.first && character <= range.last) {
            return 2;
        }
    }
    return 1;
}

}  // namespace verantis
