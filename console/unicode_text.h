#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace verantis {

// UTF-8 text as a reader sees it, by Unicode's own data (the tables in
// unicode_tables.cpp, made by a script from the Unicode data files), the same
// on every platform and under any locale.

// One code point read from UTF-8 at `offset`, which is inside `text`. A byte
// that starts no valid character (a stray continuation, an overlong or cut
// form, a surrogate, a code point beyond U+10FFFF) is read as one byte, with
// `valid` false.
struct Utf8Character {
    char32_t codePoint = 0;
    std::size_t length = 1;
    bool valid = false;
};
Utf8Character decodeUtf8(std::string_view text, std::size_t offset);
// `codePoint` is one of Unicode's (up to U+10FFFF, no surrogate).
void appendUtf8(std::string& text, char32_t codePoint);

// Where the grapheme cluster (a character as a reader sees it: a letter with
// its combining marks, an emoji with its modifiers and joiners) that starts at
// `offset` ends, and where the one that ends at `offset` starts, by UAX #29's
// extended grapheme clusters. An invalid byte is a cluster of its own. An
// offset past the end is the end; one inside a cluster or a character reads
// the rest as clusters of their own. Each call takes time in proportion to
// the cluster (next), or to the text back to the nearest boundary that the
// text before it cannot move (previous: the cluster, but over a run of
// regional indicators or of joined emoji, the run), whatever the bytes.
std::size_t nextClusterEnd(std::string_view text, std::size_t offset);
std::size_t previousClusterStart(std::string_view text, std::size_t offset);

// The columns a cluster takes on a terminal: 2 where its first character
// (after any prepended one) is East Asian Wide or Fullwidth or an emoji by
// default, or an emoji asked for by U+FE0F (a flag, a ZWJ sequence, a skin
// tone among these); 1 for any other, a control character or an invalid
// byte included (which the editor never writes raw, but shows as one mark);
// 0 for none, and for a cluster that starts with a character that terminals
// draw nothing for: a format character such as U+200B or a bidi mark (not
// the soft hyphen, which they show), or a combining mark with no letter
// before it (they put it on the column before). Marks after the first
// character add nothing.
std::size_t clusterWidth(std::string_view cluster);
// The columns of the clusters of `text`, summed.
std::size_t displayWidth(std::string_view text);

// Unicode's simple case mappings of one code point (itself where it has none).
char32_t upperCase(char32_t codePoint);
char32_t lowerCase(char32_t codePoint);
// A letter or a digit, by its general category (L* or N*).
bool isLetterOrDigit(char32_t codePoint);

}  // namespace verantis
