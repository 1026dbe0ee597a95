#include "console/console_cursor_writer.h"

#include <algorithm>

namespace verantis {

namespace {

constexpr wchar_t escape = L'\x1b';

}  // namespace

void ConsoleCursorWriter::write(std::wstring_view text) {
    std::wstring all = held + std::wstring(text);
    held.clear();
    std::size_t runStart = 0;
    std::size_t next = 0;
    while (next < all.size()) {
        const wchar_t unit = all[next];
        if (unit != L'\r' && unit != escape) {
            ++next;
            continue;
        }
        writeText(std::wstring_view(all).substr(runStart, next - runStart));
        if (unit == L'\r') {
            carryOut(L'\r', 0);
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
        runStart = next = end;
    }
    writeText(std::wstring_view(all).substr(runStart));
}

void ConsoleCursorWriter::writeText(std::wstring_view text) const {
    while (!text.empty()) {
        DWORD written = 0;
        if (::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written,
                            nullptr) == 0 ||
            written == 0) {
            return;
        }
        text.remove_prefix(written);
    }
}

void ConsoleCursorWriter::carryOut(wchar_t final, int count) const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(console, &info) == 0) {
        return;
    }
    COORD cursor = info.dwCursorPosition;
    const int lastColumn = info.dwSize.X - 1;
    switch (final) {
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
            DWORD cells = static_cast<DWORD>(info.dwSize.X - cursor.X);
            if (final == L'J') {
                cells += static_cast<DWORD>(info.dwSize.X) *
                         static_cast<DWORD>(std::max(0, info.dwSize.Y - 1 - cursor.Y));
            }
            DWORD filled = 0;
            ::FillConsoleOutputCharacterW(console, L' ', cells, cursor, &filled);
            ::FillConsoleOutputAttribute(console, info.wAttributes, cells, cursor, &filled);
            return;
        }
        default:
            return;
    }
    ::SetConsoleCursorPosition(console, cursor);
}

}  // namespace verantis
