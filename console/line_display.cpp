#include "console/line_display.h"

#include <algorithm>

#include "console/unicode_text.h"

namespace verantis {

namespace {

bool isControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

std::string controlSequence(std::size_t count, char final) {
    return "\x1b[" + std::to_string(count) + final;
}

}  // namespace

std::size_t LineDisplay::appendCells(std::string_view text, std::size_t columns,
                                     std::size_t cursor) {
    std::size_t cursorCell = std::string_view::npos;
    for (std::size_t at = 0; at < text.size();) {
        if (cursorCell == std::string_view::npos && at >= cursor) {
            cursorCell = cells.size();
        }
        const std::size_t end = nextClusterEnd(text, at);
        const std::string_view cluster = text.substr(at, end - at);
        const Utf8Character first = decodeUtf8(text, at);
        Cell cell{std::string(cluster), clusterWidth(cluster)};
        if (first.valid && first.codePoint == '\t') {
            cell = {"^I", 2};
        } else if (!first.valid || isControl(first.codePoint)) {
            cell = {"?", 1};
        }
        if (cell.width > columns) {
            cell = {"?", 1};
        }
        cells.push_back(std::move(cell));
        at = end;
    }
    return cursorCell == std::string_view::npos ? cells.size() : cursorCell;
}

void LineDisplay::moveTo(std::string& out, Place to) {
    if (to.row < cursorAt.row) {
        out += controlSequence(cursorAt.row - to.row, 'A');
    } else if (to.row > cursorAt.row) {
        out += controlSequence(to.row - cursorAt.row, 'B');
    }
    if (to.column != cursorAt.column) {
        // From the first column: where the screen narrowed, the terminal
        // may have moved the cursor itself.
        out += '\r';
        if (to.column > 0) {
            out += controlSequence(to.column, 'C');
        }
    }
    cursorAt = to;
}

void LineDisplay::draw(std::string_view prompt, std::string_view line, std::size_t cursor) {
    const std::size_t columns = std::max<std::size_t>(terminal.size().columns, 1);
    if (columns != drawnColumns) {
        drawn.clear();
    }
    cells.clear();
    appendCells(prompt, columns, std::string_view::npos);
    const std::size_t cursorCell = appendCells(line, columns, cursor);

    // The place before each cell, and where each cell starts: on the next
    // row where it does not fit in what is left of this one.
    const std::size_t count = cells.size();
    std::vector<Place> before(count + 1);
    std::vector<Place> starts(count);
    Place at;
    for (std::size_t index = 0; index < count; ++index) {
        before[index] = at;
        if (at.column + cells[index].width > columns) {
            at = {at.row + 1, 0};
        }
        starts[index] = at;
        at.column += cells[index].width;
    }
    before[count] = at;
    const Place end = at;

    // Only what changed is written, from a place the cursor can be moved
    // to: not one where it waits after a row's last column.
    std::size_t first = 0;
    while (first < count && first < drawn.size() && drawn[first] == cells[first]) {
        ++first;
    }
    while (first > 0 && before[first].column >= columns) {
        --first;
    }
    std::string out;
    if (first == 0) {
        moveTo(out, {0, cursorAt.column});
        out += "\r\x1b[J";
        cursorAt = {};
    } else if (first < count || first < drawn.size()) {
        moveTo(out, before[first]);
        if (first < drawn.size()) {
            out += "\x1b[J";
        }
    }
    const Place target = cursorCell < count      ? starts[cursorCell]
                         : end.column >= columns ? Place{end.row + 1, 0}
                                                 : end;
    if (first < count) {
        for (std::size_t index = first; index < count; ++index) {
            out += cells[index].shown;
        }
        cursorAt = end;
        if (end.column >= columns) {
            // The cursor waits after the last column: "\n" takes it to the
            // row below, where the cursor goes after a line that fills its
            // last row, and "\r" to a column it can be moved from.
            if (target == Place{end.row + 1, 0}) {
                out += '\n';
                cursorAt = target;
            } else {
                out += '\r';
                cursorAt = {end.row, 0};
            }
        }
    }
    moveTo(out, target);
    lastRow = end.row;
    drawn.swap(cells);
    drawnColumns = columns;
    terminal.write(out);
}

void LineDisplay::drawAllAgain() {
    drawn.clear();
}

void LineDisplay::startOnThisRow() {
    drawn.clear();
    cursorAt = {};
    lastRow = 0;
}

void LineDisplay::leave() {
    std::string out;
    if (cursorAt.row <= lastRow) {
        moveTo(out, {lastRow, cursorAt.column});
        out += '\n';
    }
    terminal.write(out);
    startOnThisRow();
}

}  // namespace verantis
