#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace verantis {

// The editor's output on a console that does not carry out VT sequences
// (one that refuses ENABLE_VIRTUAL_TERMINAL_PROCESSING, or takes the
// sequences as text, as wine's does): the subset of terminal.h done with the
// console's own calls. Text, "\n" and "\a" go to WriteConsoleW, whose
// processed output moves to the next row's first column and rings the bell;
// "\r" and the cursor moves set the cursor's position, clamped to the
// window's rows and the buffer's columns as a VT terminal clamps them; the
// erases fill with spaces in the attributes in use. A sequence outside the
// subset is dropped. The wrap at the last column is the console's: a console
// that moves to the next row at once, rather than at the next character,
// puts a "\r" after a full row one row down.
class ConsoleCursorWriter {
  public:
    explicit ConsoleCursorWriter(HANDLE screen) : console(screen) {}

    // `text` may end inside a sequence, which the next call finishes. Should
    // a call of the console fail, only the screen is off: the line is the
    // editor's, and is drawn again at the next change.
    void write(std::wstring_view text);

  private:
    void writeText(std::wstring_view text) const;
    void carryOut(wchar_t final, int count) const;

    HANDLE console;
    // The start of a sequence that the last write ended inside.
    std::wstring held;
};

}  // namespace verantis
