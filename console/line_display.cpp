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

// The first byte at which `a` and `b` differ, or the shorter one's size:
// compared a block at a time, since a paste into a long line compares the
// line once per character.
std::size_t firstDifference(std::string_view a, std::string_view b) {
    constexpr std::size_t block = 256;
    const std::size_t size = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + block <= size && a.substr(at, block) == b.substr(at, block)) {
        at += block;
    }
    while (at < size && a[at] == b[at]) {
        ++at;
    }
    return at;
}

// Whether `cluster` begins with a mark or a joiner, which a terminal puts
// on the character written before it.
bool joinsTheCellBefore(std::string_view cluster) {
    std::string afterALetter(1, 'a');
    afterALetter += cluster;
    return nextClusterEnd(afterALetter, 0) > 1;
}

}  // namespace

void LineDisplay::appendCells(std::string_view text, std::size_t from, std::size_t columns) {
    Place at = cells.empty() ? Place{} : cells.back().after;
    for (std::size_t start = from; start < text.size();) {
        const std::size_t end = nextClusterEnd(text, start);
        const std::string_view cluster = text.substr(start, end - start);
        const Utf8Character first = decodeUtf8(text, start);
        std::string_view shown = cluster;
        std::size_t width = clusterWidth(cluster);
        if (first.valid && first.codePoint == '\t') {
            shown = "^I";
            width = 2;
        } else if (!first.valid || isControl(first.codePoint)) {
            shown = "?";
            width = 1;
        }
        if (width > columns) {
            shown = "?";
            width = 1;
        }
        std::string written(shown);
        if (joinsTheCellBefore(shown)) {
            // A mark with no letter before it in the line (at its start,
            // after a Tab or a bad byte): on a blank of its own, never on
            // what the screen shows before it.
            written.insert(0, 1, ' ');
            width = clusterWidth(written);
        }
        // On the next row where it does not fit in what is left of this
        // one, written blank: a "^I" would be split there, not moved.
        if (at.column + width > columns) {
            written.insert(0, columns - at.column, ' ');
            at = {at.row + 1, 0};
        }
        const Place startsAt = at;
        at.column += width;
        cells.push_back({std::move(written), width, start, end, startsAt, at});
        start = end;
    }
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
    const std::size_t cellsOnScreen = onScreen ? cells.size() : 0;
    // The cells kept: those that end before the first byte that changed.
    std::size_t kept = 0;
    if (columns == drawnColumns && prompt == drawnPrompt) {
        kept = cells.size();
        const std::size_t changed = firstDifference(line, drawnLine);
        if (changed < line.size() || changed < drawnLine.size()) {
            // The bytes changed may complete a character begun up to three
            // bytes before them, which joins the cluster before it.
            const std::size_t redone = changed - std::min<std::size_t>(changed, 3);
            while (kept > promptCells && cells[kept - 1].end >= redone) {
                --kept;
            }
        }
    }
    // The cells after those, as drawn, to compare with their new ones.
    std::vector<Cell> replaced;
    if (onScreen) {
        replaced.assign(std::make_move_iterator(cells.begin() + static_cast<std::ptrdiff_t>(kept)),
                        std::make_move_iterator(cells.end()));
    }
    cells.resize(kept);
    if (kept == 0) {
        appendCells(prompt, 0, columns);
        promptCells = cells.size();
        drawnPrompt = prompt;
    }
    const std::size_t from = kept > promptCells ? cells[kept - 1].end : 0;
    appendCells(line, from, columns);
    drawnLine.replace(from, std::string::npos, line.substr(from));
    drawnColumns = columns;

    // What is written starts at the first cell that changed, or where the
    // cursor can be moved to before it: not a place where it waits after a
    // row's last column.
    std::size_t first = onScreen ? std::min(kept, cellsOnScreen) : 0;
    while (onScreen && first < cells.size() && first - kept < replaced.size() &&
           cells[first].shown == replaced[first - kept].shown &&
           cells[first].at == replaced[first - kept].at) {
        ++first;
    }
    while (first > 0 && cells[first - 1].after.column >= columns) {
        --first;
    }
    const Place end = cells.empty() ? Place{} : cells.back().after;
    std::string out;
    if (first == 0) {
        moveTo(out, {0, cursorAt.column});
        out += "\r\x1b[J";
        cursorAt = {};
    } else if (first < cells.size() || first < cellsOnScreen) {
        moveTo(out, cells[first - 1].after);
        if (first < cellsOnScreen) {
            out += "\x1b[J";
        }
    }
    const auto cursorCell = std::lower_bound(
        cells.begin() + static_cast<std::ptrdiff_t>(promptCells), cells.end(), cursor,
        [](const Cell& cell, std::size_t offset) { return cell.start < offset; });
    const Place target = cursorCell != cells.end() ? cursorCell->at
                         : end.column >= columns   ? Place{end.row + 1, 0}
                                                   : end;
    if (first < cells.size()) {
        for (std::size_t index = first; index < cells.size(); ++index) {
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
    onScreen = true;
    terminal.write(out);
}

void LineDisplay::drawAllAgain() {
    onScreen = false;
}

void LineDisplay::startOnThisRow() {
    onScreen = false;
    cursorAt = {};
}

void LineDisplay::leave() {
    const std::size_t lastRow = cells.empty() ? 0 : cells.back().after.row;
    std::string out;
    if (cursorAt.row <= lastRow) {
        moveTo(out, {lastRow, cursorAt.column});
        out += '\n';
    }
    terminal.write(out);
    startOnThisRow();
}

}  // namespace verantis
