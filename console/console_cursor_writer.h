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
// erases fill with spaces in the attributes in use. Any other ESC [ digits
// and final character is dropped.
//
// Such a console moves to the next row as soon as a row is full, where a VT
// terminal waits at the last column for the next character. A write that
// ends at the first column of a row has filled the row above, and until the
// next text the cursor is taken to wait at that row's last column: "\r" and
// the moves start from there, and "\n" only ends the wait. (At the bottom,
// the console has scrolled one row sooner than a VT terminal would.)
class ConsoleCursorWriter {
  public:
    explicit ConsoleCursorWriter(HANDLE screen) : console(screen) {}

    // `text` may end inside a sequence, which the next call finishes. Should
    // a call of the console fail, only the screen is off: the line is the
    // editor's, and is drawn again at the next change.
    void write(std::wstring_view text);

  private:
    void writeText(std::wstring_view text);
    // "\r", "\n", "\a" or a sequence's final character.
    void carryOut(wchar_t command, int count);

    HANDLE console;
    // The last text filled its row, and the console went on to the next.
    bool wrapped = false;
    // The start of a sequence that the last write ended inside.
    std::wstring held;
};

}  // namespace verantis
