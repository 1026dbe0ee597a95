#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verantis::testing {

// A terminal's screen as the line editor's tests see it: a grid of cells
// that carries out exactly what terminal.h lets the editor write (UTF-8
// text, "\r", "\n", "\a", ESC [ n A/B/C/D, ESC [ K, ESC [ J), as a VT
// terminal does: a wide cluster takes two cells and goes to the next row
// where only the last column is left, the cursor waits after the last column
// until the next character, and the bottom row scrolls. Anything else the
// editor writes (another sequence, a raw control byte, a byte that is no
// UTF-8) is a fault, which the tests check for.
class ScreenModel {
  public:
    ScreenModel(std::size_t columns, std::size_t rows);

    void write(std::string_view written);
    // As xterm does: nothing is reflowed, a row cut at the new width, and
    // the rows above the cursor's scrolled away where the screen lost rows.
    void resize(std::size_t columns, std::size_t rows);

    std::size_t columns() const { return width; }
    std::size_t rows() const { return grid.size(); }
    // A row's text, without the blanks at its end.
    std::string row(std::size_t index) const;
    // The rows that scrolled off the top, oldest first, then the screen's.
    std::vector<std::string> allRows() const;
    std::size_t cursorRow() const { return cursor.row; }
    std::size_t cursorColumn() const { return cursor.column; }
    bool waitsToWrap() const { return pendingWrap; }
    std::size_t bells() const { return bellCount; }
    const std::vector<std::string>& faults() const { return faultList; }

  private:
    struct Cell {
        std::string text;  // empty: blank
        bool secondHalf = false;
    };
    struct Place {
        std::size_t row = 0;
        std::size_t column = 0;
    };

    void put(std::string_view cluster, std::size_t clusterColumns);
    void lineFeed();
    void clear(std::size_t row, std::size_t fromColumn);
    void setCell(std::size_t column, Cell cell);
    // Reads the sequence after ESC at `at`; returns where it ends, or
    // npos where the output ends inside it.
    std::size_t escapeSequence(std::string_view output, std::size_t at);
    void fault(std::string what);

    std::size_t width;
    std::vector<std::vector<Cell>> grid;
    std::vector<std::string> scrolledAway;
    Place cursor;
    bool pendingWrap = false;
    std::size_t bellCount = 0;
    std::vector<std::string> faultList;
    // The start of a sequence that the last write ended inside.
    std::string held;
};

}  // namespace verantis::testing
