/*
 * Interprets the bytes written to a terminal and keeps the resulting grid of cells, so that tests
 * can compare what a user would see. write splits its input into escape sequences, control bytes
 * and clusters; put places a cluster and decides on wrapping, and lineFeed moves down or scrolls
 * the top row into scrolledAway. A wide cluster is a cell with the text followed by one marked
 * secondHalf, and setCell, clear and resize keep such a pair whole. The cursor stays inside the
 * grid, with pendingWrap telling that the last column was just filled.
 */
#include "tests/support/screen_model.h"

#include <algorithm>

#include "console/unicode_text.h"

namespace verantis::testing {

namespace {

// Gives a fault message in plain ASCII, with other bytes as lower-case hex: ESC, 0x1B, is shown as
// \x1b.
std::string printable(std::string_view bytes) {
    std::string shown;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 || code >= 0x7F) {
            constexpr std::string_view digits = "0123456789abcdef";
            shown += "\\x";
            shown += digits[code >> 4U];
            shown += digits[code & 0xFU];
        } else {
            shown += byte;
        }
    }
    return shown;
}

}  // namespace

ScreenModel::ScreenModel(std::size_t columns, std::size_t rows)
    : width(columns), grid(rows, std::vector<Cell>(columns)) {}

void ScreenModel::fault(std::string what) {
    faultList.push_back(std::move(what));
}

void ScreenModel::write(std::string_view written) {
    // A sequence may be split between writes, such as ESC [ 1 and then A, so the part held is read
    // again from its ESC. Text is not held over: clusters are formed within one write.
    const std::string output = held + std::string(written);
    held.clear();
    for (std::size_t at = 0; at < output.size();) {
        const auto byte = static_cast<unsigned char>(output[at]);
        if (byte == 0x1B) {
            const std::size_t end = escapeSequence(output, at);
            if (end == std::string::npos) {
                held = output.substr(at);
                return;
            }
            at = end;
            continue;
        }
        if (byte == '\r') {
            cursor.column = 0;
            pendingWrap = false;
        } else if (byte == '\n') {
            // A line feed also goes to the first column, as on a terminal that turns a written
            // line feed into a carriage return and line feed.
            cursor.column = 0;
            pendingWrap = false;
            lineFeed();
        } else if (byte == '\a') {
            ++bellCount;
        } else if (byte < 0x20 || byte == 0x7F) {
            fault("a raw control byte " + printable(output.substr(at, 1)));
        } else {
            const std::size_t end = nextClusterEnd(output, at);
            const std::string_view cluster = std::string_view(output).substr(at, end - at);
            // The check goes through the code points of the cluster, since a bad byte or a C1
            // control may stand anywhere in it. The cluster is still put on the screen after a
            // fault.
            for (std::size_t in = 0; in < cluster.size();) {
                const Utf8Character character = decodeUtf8(cluster, in);
                if (!character.valid) {
                    fault("a byte that is no UTF-8: " + printable(cluster.substr(in, 1)));
                } else if (character.codePoint >= 0x80 && character.codePoint < 0xA0) {
                    fault("a C1 control character");
                }
                in += character.length;
            }
            put(cluster, clusterWidth(cluster));
            at = end;
            continue;
        }
        ++at;
    }
}

std::size_t ScreenModel::escapeSequence(std::string_view output, std::size_t at) {
    if (at + 1 >= output.size()) {
        return std::string::npos;
    }
    if (output[at + 1] != '[') {
        // ESC and the byte after it are passed over, and reading goes on behind them.
        fault("an escape sequence not in terminal.h: " + printable(output.substr(at, 2)));
        return at + 2;
    }
    std::size_t end = at + 2;
    std::size_t count = 0;
    bool digits = false;
    while (end < output.size() && output[end] >= '0' && output[end] <= '9') {
        // The cap keeps a long run of digits from overflowing the count. Moves are limited to the
        // grid further down in any case.
        count = std::min<std::size_t>(count * 10 + static_cast<std::size_t>(output[end] - '0'),
                                      1000000);
        digits = true;
        ++end;
    }
    if (end >= output.size()) {
        return std::string::npos;
    }
    const char final = output[end];
    const std::string sequence = printable(output.substr(at, end + 1 - at));
    const bool move = final == 'A' || final == 'B' || final == 'C' || final == 'D';
    // Such a move is a fault but goes on with a count of 0, which moves nothing. An erase with a
    // number, or another final byte, is a fault and is not carried out.
    if (move && (!digits || count == 0)) {
        fault("a move without its count of 1 or more: " + sequence);
    } else if (!move && (digits || (final != 'K' && final != 'J'))) {
        fault("an escape sequence not in terminal.h: " + sequence);
        return end + 1;
    }
    const std::size_t last = grid.empty() ? 0 : grid.size() - 1;
    switch (final) {
        case 'A':
            // The count is cut to the row before subtracting, as the types are unsigned: up 5 from
            // row 1 gives row 0 instead of wrapping round.
            cursor.row -= std::min(cursor.row, count);
            break;
        case 'B':
            cursor.row = std::min(last, cursor.row + count);
            break;
        case 'C':
            cursor.column = std::min(width - 1, cursor.column + count);
            break;
        case 'D':
            cursor.column -= std::min(cursor.column, count);
            break;
        case 'K':
            clear(cursor.row, cursor.column);
            break;
        case 'J':
            clear(cursor.row, cursor.column);
            for (std::size_t row = cursor.row + 1; row < grid.size(); ++row) {
                clear(row, 0);
            }
            break;
        default:
            break;
    }
    // An accepted sequence ends the wait, and the cursor counts as being in the last column: after
    // four letters on four columns, a move left by 1 goes from column 3 to column 2.
    pendingWrap = false;
    return end + 1;
}

void ScreenModel::clear(std::size_t row, std::size_t fromColumn) {
    // Erasing from the right half of a wide cluster would leave its left half standing alone, so
    // that one is blanked too.
    if (fromColumn > 0 && fromColumn < width && grid[row][fromColumn].secondHalf) {
        grid[row][fromColumn - 1] = {};
    }
    for (std::size_t column = fromColumn; column < width; ++column) {
        grid[row][column] = {};
    }
}

void ScreenModel::lineFeed() {
    if (cursor.row + 1 < grid.size()) {
        ++cursor.row;
        return;
    }
    // The row's text must be saved before the row is erased. The cursor's row number stays the
    // same, as the blank row added below takes the last place.
    scrolledAway.push_back(row(0));
    grid.erase(grid.begin());
    grid.emplace_back(width);
}

void ScreenModel::setCell(std::size_t column, Cell cell) {
    std::vector<Cell>& cells = grid[cursor.row];
    // A wide cluster half overwritten is gone whole.
    if (cells[column].secondHalf && column > 0) {
        cells[column - 1] = {};
    }
    if (!cells[column].secondHalf && column + 1 < width && cells[column + 1].secondHalf) {
        cells[column + 1] = {};
    }
    cells[column] = std::move(cell);
}

// Wraps first if the cursor was waiting, then if the cluster does not fit: on four columns, a wide
// cluster at column 3 would need 5, so it starts the next row and leaves the cursor at column 2.
void ScreenModel::put(std::string_view cluster, std::size_t clusterColumns) {
    if (pendingWrap) {
        cursor.column = 0;
        pendingWrap = false;
        lineFeed();
    }
    if (clusterColumns > width) {
        fault("a cluster wider than the screen: " + std::string(cluster));
        return;
    }
    if (cursor.column + clusterColumns > width) {
        cursor.column = 0;
        lineFeed();
    }
    // A cluster without width takes no cell of its own: it is added to the text of the cell before
    // the cursor, or dropped in the first column.
    if (clusterColumns == 0) {
        if (cursor.column > 0) {
            grid[cursor.row][cursor.column - 1].text += cluster;
        }
        return;
    }
    // The left half goes first: setCell then blanks an old right half beside it, so that setting
    // the new right half does not take the new left half for a leftover.
    setCell(cursor.column, {std::string(cluster), false});
    if (clusterColumns == 2) {
        setCell(cursor.column + 1, {"", true});
    }
    cursor.column += clusterColumns;
    // The cursor is kept on the last column and the wrap put off until the next cluster, so a row
    // that is exactly full does not scroll the screen by itself.
    if (cursor.column >= width) {
        cursor.column = width - 1;
        pendingWrap = true;
    }
}

// Needs at least one column and one row, since the cursor is limited to columns - 1 and rows - 1.
void ScreenModel::resize(std::size_t columns, std::size_t rows) {
    if (rows < grid.size() && cursor.row >= rows) {
        // As many rows leave at the top as bring the cursor to the new last row: with the cursor
        // on row 8 and 5 rows left, 4 go and the cursor is on row 4. If the cursor fits already,
        // rows are cut at the bottom instead.
        const std::size_t gone = cursor.row + 1 - rows;
        for (std::size_t index = 0; index < gone; ++index) {
            scrolledAway.push_back(row(index));
        }
        grid.erase(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(gone));
        cursor.row -= gone;
    }
    grid.resize(rows, std::vector<Cell>(width));
    for (std::vector<Cell>& cells : grid) {
        cells.resize(columns);
        // A wide cluster whose left half is now in the last column has lost its right half, so it
        // is blanked.
        if (columns > 0 && !cells.empty() && columns < width && !cells.back().text.empty() &&
            clusterWidth(cells.back().text) == 2) {
            cells.back() = {};
        }
    }
    width = columns;
    cursor.row = std::min(cursor.row, rows - 1);
    cursor.column = std::min(cursor.column, columns - 1);
    pendingWrap = false;
}

std::string ScreenModel::row(std::size_t index) const {
    std::string text;
    for (const Cell& cell : grid[index]) {
        if (!cell.secondHalf) {
            text += cell.text.empty() ? " " : cell.text;
        }
    }
    // For a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<std::string> ScreenModel::allRows() const {
    std::vector<std::string> all = scrolledAway;
    for (std::size_t index = 0; index < grid.size(); ++index) {
        all.push_back(row(index));
    }
    return all;
}

}  // namespace verantis::testing
