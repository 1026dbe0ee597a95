#pragma once

#include <cstddef>
#include <string_view>

namespace verantis {

// Where Ctrl-W starts deleting: the white space just before `cursor`, then
// the run of other characters before that, as the shells delete a word. A
// word is anything between spaces or tabs, so "don't" and "docs/a.txt" are
// one word each. The line is in wide characters, as the editor holds it.
std::size_t shellWordStart(std::wstring_view line, std::size_t cursor);

// Where Alt-Backspace starts deleting and where Alt-D and Ctrl-Delete stop, as
// the editor's own word moves take a word: a run of letters, digits (by the
// locale's character type) and the characters *?_-.[]~=, after any other
// characters, so that "don't" ends in a word "t" and "docs/a.txt" in a word
// "a.txt".
std::size_t editorWordStart(std::wstring_view line, std::size_t cursor);
std::size_t editorWordEnd(std::wstring_view line, std::size_t cursor);

}  // namespace verantis
