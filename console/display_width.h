#pragma once

#include <cstddef>
#include <string_view>

namespace verantis {

// The columns that UTF-8 text takes on a terminal, as the platform's tables
// give each character: two for a wide one (Chinese, Japanese, Korean, most
// emoji), none for a combining mark, one for any other. A byte that is no
// part of a UTF-8 character, and a character that the tables do not know or
// that is not printable, takes one column, as a terminal shows one mark for
// it.
std::size_t displayWidth(std::string_view utf8);

// The columns of one character by the platform's tables, whatever the
// program's locale: 0, 1 or 2, or -1 where they know none. Implemented once
// per platform.
int characterWidth(char32_t character);

}  // namespace verantis
