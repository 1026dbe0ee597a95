#pragma once

#include <cstddef>
#include <string_view>

namespace verantis {

// The words of the line being edited, in UTF-8, by grapheme clusters: each
// offset given and returned is a cluster's start (or the line's end).

// Where Ctrl-W starts deleting: the white space just before `cursor`, then
// the run of other characters before that, as the shells delete a word. A
// word is anything between spaces or tabs, so "don't" and "docs/a.txt" are
// one word each.
std::size_t shellWordStart(std::string_view line, std::size_t cursor);

// The editor's own words, for Alt-B, Alt-F, Alt-Backspace, Alt-D,
// Ctrl-Delete and the case keys: runs of letters, digits (by Unicode's
// categories, the same under any locale) and the characters *?_-.[]~=, so
// that "don't" ends in a word "t" and "docs/a.txt" in a word "a.txt".
// Where the word before `cursor` starts, after any other characters, and
// where the word at or after it ends.
std::size_t editorWordStart(std::string_view line, std::size_t cursor);
std::size_t editorWordEnd(std::string_view line, std::size_t cursor);
// The start of the word at or after `cursor`: where Alt-U, Alt-L and Alt-C
// begin.
std::size_t nextEditorWordStart(std::string_view line, std::size_t cursor);

}  // namespace verantis
