#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace verantis {

// Draws the prompt's last line and the line being edited on a terminal, the
// line wrapping over as many rows as it needs at the screen's width, and
// puts the cursor at its place. Each draw writes only what changed since the
// one before (typing at the end writes one character), with the VT subset of
// terminal.h alone.
//
// What reaches the screen is never a control character: a Tab (only a paste
// puts one in the line) is shown as "^I", and any other control character
// or a byte that is no UTF-8 as '?'. A cluster wider than the screen (a
// wide one on a screen one column wide) is shown as '?' too, and one of no
// width (a combining mark with no letter before it) on a blank of its own.
// A cluster that does not fit in what is left of a row goes to the next
// row, the rest of the row left blank, and after a row's last column the
// cursor waits there until the next character.
class LineDisplay {
  public:
    explicit LineDisplay(Terminal& screen) : terminal(screen) {}

    // Draws `prompt` and `line`, the cursor before the cluster that starts
    // at byte `cursor` (or after the line).
    void draw(std::string_view prompt, std::string_view line, std::size_t cursor);

    // The screen changed size, or was drawn on: the next draw draws all of
    // the line again, from the row where it starts.
    void drawAllAgain();
    // The next draw starts on the cursor's row, as a new line: after the
    // program was continued, when the screen is the shell's.
    void startOnThisRow();
    // Moves to the first column of the row below the line's last, where
    // other output goes; the next draw starts there.
    void leave();

  private:
    // A place relative to the row where the prompt starts.
    struct Place {
        std::size_t row = 0;
        std::size_t column = 0;
        bool operator==(const Place&) const = default;
    };
    // One cluster on the screen: what is written for it, where it starts in
    // the line's bytes, and where on the screen it starts and ends.
    struct Cell {
        std::string shown;
        std::size_t width = 0;
        std::size_t start = 0;
        std::size_t end = 0;
        Place at;
        Place after;
    };

    // Adds the cells of `text` from byte `from`, placed after the last cell.
    void appendCells(std::string_view text, std::size_t from, std::size_t columns);
    void moveTo(std::string& out, Place to);

    Terminal& terminal;
    // The cells of the prompt and the line as last drawn, at `drawnColumns`;
    // a draw keeps those before the first byte that changed, so that typing
    // at the end of a long line (a paste) costs only its own cells.
    std::string drawnPrompt;
    std::string drawnLine;
    std::vector<Cell> cells;
    std::size_t promptCells = 0;
    std::size_t drawnColumns = 0;
    // Whether the screen holds what `cells` says.
    bool onScreen = false;
    // Where the terminal's cursor is.
    Place cursorAt;
};

}  // namespace verantis
