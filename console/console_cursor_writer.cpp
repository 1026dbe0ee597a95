/*
 * Splits editor output into runs of plain text, control characters and escape sequences, and
 * carries them out in order on a Windows console. write does the parsing, writeText sends a run
 * and then asks the console whether it ended on a full row, and carryOut turns a command into a
 * cursor position or an erase. They share the wrapped flag, which writeText sets from the cursor
 * alone, so carryOut must correct it after a newline or a bell.
 */
#include "console/console_cursor_writer.h"

#include <algorithm>

#include "console/whole_console_write.h"

namespace verantis {

namespace {

constexpr wchar_t escape = L'\x1b';

bool endsRun(wchar_t unit) {
    return unit == L'\r' || unit == L'\n' || unit == L'\a' || unit == escape;
}

}  // namespace

void ConsoleCursorWriter::write(std::wstring_view text) {
    std::wstring all = held + std::wstring(text);
    held.clear();
    std::size_t runStart = 0;
    std::size_t next = 0;
    while (next < all.size()) {
        const wchar_t unit = all[next];
        if (!endsRun(unit)) {
            ++next;
            continue;
        }
        writeText(std::wstring_view(all).substr(runStart, next - runStart));
        if (unit != escape) {
            carryOut(unit, 1);
            runStart = ++next;
            continue;
        }
        // ESC [ digits final
        std::size_t end = next + 1;
        if (end < all.size() && all[end] == L'[') {
            ++end;
            while (end < all.size() && all[end] >= L'0' && all[end] <= L'9') {
                ++end;
            }
        }
        if (end >= all.size()) {
            // Kept from its ESC on and put before the next text: ESC [ 1 now and 2 C later move 12
            // columns.
            held = all.substr(next);
            return;
        }
        if (all[next + 1] == L'[') {
            const std::wstring digits = all.substr(next + 2, end - next - 2);
            // A count too long for an int moves as far as the screen goes.
            const int count = digits.empty() ? 1 : (digits.size() > 6 ? 999999 : std::stoi(digits));
            carryOut(all[end], std::max(count, 1));
            ++end;
        }
        // After an ESC without [, end is the following unit, so only the ESC is dropped and that
        // unit is parsed as usual.
        runStart = next = end;
    }
    writeText(std::wstring_view(all).substr(runStart));
}

void ConsoleCursorWriter::writeText(std::wstring_view text) {
    if (text.empty()) {
        return;
    }
    writeWholeToConsole(console, text);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    wrapped = ::GetConsoleScreenBufferInfo(console, &info) != 0 && info.dwCursorPosition.X == 0 &&
              info.dwCursorPosition.Y > 0;
}

void ConsoleCursorWriter::carryOut(wchar_t command, int count) {
    const bool wasWrapped = wrapped;
    wrapped = false;
    if (command == L'\a') {
        writeText(L"\a");
        // A bell moves nothing, so the earlier state stands, whatever column writeText saw.
        wrapped = wasWrapped;
        return;
    }
    if (command == L'\n') {
        // After a full row, the console is at the next row's start already.
        if (!wasWrapped) {
            writeText(L"\n");
            // The newline left the cursor in the first column, which writeText takes for a full
            // row; unless cleared, the next newline would be swallowed.
            wrapped = false;
        }
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(console, &info) == 0) {
        return;
    }
    const int lastColumn = info.dwSize.X - 1;
    COORD cursor = info.dwCursorPosition;
    if (wasWrapped) {
        // On 80 columns, a full row 4 leaves the cursor at column 0 of row 5; it counts as column
        // 79 of row 4, so moving left by 3 gives column 76.
        cursor = {static_cast<SHORT>(lastColumn), static_cast<SHORT>(cursor.Y - 1)};
    }
    switch (command) {
        case L'\r':
            cursor.X = 0;
            break;
        case L'A':
            cursor.Y = static_cast<SHORT>(std::max<int>(info.srWindow.Top, cursor.Y - count));
            break;
        case L'B':
            cursor.Y = static_cast<SHORT>(std::min<int>(info.srWindow.Bottom, cursor.Y + count));
            break;
        case L'C':
            cursor.X = static_cast<SHORT>(std::min<int>(lastColumn, cursor.X + count));
            break;
        case L'D':
            cursor.X = static_cast<SHORT>(std::max<int>(0, cursor.X - count));
            break;
        case L'K':
        case L'J': {
            // With 80 columns, 25 rows and the cursor at column 10 of row 3, K fills 70 cells and
            // J 70 + 80 * 21 = 1750, running on through the rows below.
            DWORD cells = static_cast<DWORD>(info.dwSize.X - cursor.X);
            if (command == L'J') {
                cells += static_cast<DWORD>(info.dwSize.X) *
                         static_cast<DWORD>(std::max(0, info.dwSize.Y - 1 - cursor.Y));
            }
            DWORD filled = 0;
            ::FillConsoleOutputCharacterW(console, L' ', cells, cursor, &filled);
            ::FillConsoleOutputAttribute(console, info.wAttributes, cells, cursor, &filled);
            // wine's console shows a fill on its terminal only where it is
            // written over: the row's spaces are written again, but for the
            // last column, where a write would move on to the next row.
            if (cursor.X < lastColumn) {
                ::SetConsoleCursorPosition(console, cursor);
                const std::wstring spaces(static_cast<std::size_t>(lastColumn - cursor.X), L' ');
                DWORD written = 0;
                ::WriteConsoleW(console, spaces.data(), static_cast<DWORD>(spaces.size()), &written,
                                nullptr);
            }
            break;
        }
        default:
            break;
    }
    ::SetConsoleCursorPosition(console, cursor);
}

}  // namespace verantis
