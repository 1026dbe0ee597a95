// The line editor at a Windows console: keys read one by one as the
// console's key events (ConsoleKeys), the line drawn with the VT sequences
// of terminal.h. Windows 10 and later carry those out themselves; a console
// that refuses them, or takes them as text (wine's does), has them carried
// out with its own cursor calls (ConsoleCursorWriter), so that every console
// edits the same way. That is chosen over reading such a console plainly
// because the subset is small and the console's calls do all of it, and
// because wine's console, under which the Windows build is tested, is one
// of them. Whether a console carries the sequences out is seen once, at the
// first line: a sequence that does not move a VT cursor is written, and the
// console's cursor is looked at.
#include <windows.h>

#include <array>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_cursor_writer.h"
#include "console/console_keys.h"
#include "console/line_editor.h"
#include "console/terminal.h"
#include "console/terminal_line_editor.h"
#include "console/whole_console_write.h"

namespace verantis {

namespace {

std::wstring wideOf(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
    return wide;
}

// The input modes of a line: key events, the window's size changes, and
// Ctrl-C as the console's own (it ends the program, as at any other read).
// The console's line input, its echo, mouse events and VT input are off.
constexpr DWORD inputOff =
    ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
constexpr DWORD inputOn = ENABLE_WINDOW_INPUT | ENABLE_PROCESSED_INPUT;
// Processed output: "\n" to the next row's first column, "\a" the bell.
constexpr DWORD outputOn = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

class ConsoleTerminal : public Terminal {
  public:
    ConsoleTerminal(HANDLE keyboard, HANDLE output) : input(keyboard), screen(output) {}

    bool beginLine() override {
        if (::GetConsoleMode(input, &savedInput) == 0 ||
            ::GetConsoleMode(screen, &savedOutput) == 0 ||
            ::SetConsoleMode(input, (savedInput & ~inputOff) | inputOn) == 0) {
            return false;
        }
        if (!vtCarriedOut) {
            vtCarriedOut = ::SetConsoleMode(screen, savedOutput | outputOn |
                                                        ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 &&
                           carriesOutVt();
        }
        const DWORD output =
            savedOutput | outputOn | (*vtCarriedOut ? ENABLE_VIRTUAL_TERMINAL_PROCESSING : 0);
        if (::SetConsoleMode(screen, output) == 0) {
            ::SetConsoleMode(input, savedInput);
            return false;
        }
        // What the program wrote before, through std::cout, comes first.
        std::cout.flush();
        return true;
    }

    // Should a mode not go back, the console keeps the line's: there is
    // nothing else to try.
    void endLine() override {
        ::SetConsoleMode(input, savedInput);
        ::SetConsoleMode(screen, savedOutput);
    }

    // A failed read (the console gone, or Ctrl-C breaking off the read)
    // ends the input, as the end of a pipe does.
    Key readKey() override {
        while (pending.empty()) {
            std::array<INPUT_RECORD, 64> records{};
            DWORD count = 0;
            if (::ReadConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()),
                                    &count) == 0 ||
                count == 0) {
                Key closed;
                closed.name = Key::Name::Closed;
                return closed;
            }
            for (DWORD index = 0; index < count; ++index) {
                for (const Key& key : keys.take(records[index])) {
                    pending.push_back(key);
                }
            }
        }
        const Key key = pending.front();
        pending.pop_front();
        return key;
    }

    // Should a write fail, only the screen is off: the line is the
    // editor's, and is drawn again at its next change.
    void write(std::string_view output) override {
        const std::wstring wide = wideOf(output);
        // Before a first line has seen the console, the cursor calls, which
        // every console carries out.
        if (!vtCarriedOut.value_or(false)) {
            cursorWriter.write(wide);
            return;
        }
        writeWholeToConsole(screen, wide);
    }

    // The columns are the buffer's, where its rows wrap, the rows those of
    // the window, the part of the buffer on the screen; 80 columns and no
    // known height where the console gives neither.
    Size size() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (::GetConsoleScreenBufferInfo(screen, &info) == 0 || info.dwSize.X <= 0) {
            return {80, 0};
        }
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        return {static_cast<std::size_t>(info.dwSize.X),
                rows > 0 ? static_cast<std::size_t>(rows) : 0};
    }

  private:
    // With VT output on: writes an SGR reset, which a VT console carries out
    // without moving the cursor and a console that takes it as text writes
    // as four characters; those are then blanked again.
    bool carriesOutVt() const {
        CONSOLE_SCREEN_BUFFER_INFO before{};
        CONSOLE_SCREEN_BUFFER_INFO after{};
        constexpr std::wstring_view reset = L"\x1b[0m";
        DWORD written = 0;
        if (::GetConsoleScreenBufferInfo(screen, &before) == 0 ||
            ::WriteConsoleW(screen, reset.data(), static_cast<DWORD>(reset.size()), &written,
                            nullptr) == 0 ||
            ::GetConsoleScreenBufferInfo(screen, &after) == 0) {
            return false;
        }
        const COORD start = before.dwCursorPosition;
        if (after.dwCursorPosition.X == start.X && after.dwCursorPosition.Y == start.Y) {
            return true;
        }
        DWORD filled = 0;
        ::FillConsoleOutputCharacterW(screen, L' ', static_cast<DWORD>(reset.size()), start,
                                      &filled);
        ::SetConsoleCursorPosition(screen, start);
        return false;
    }

    HANDLE input;
    HANDLE screen;
    DWORD savedInput = 0;
    DWORD savedOutput = 0;
    // Seen at the first line.
    std::optional<bool> vtCarriedOut;
    ConsoleKeys keys;
    std::deque<Key> pending;
    ConsoleCursorWriter cursorWriter{screen};
};

// The editor with the console it edits on, which lives as long as it.
class ConsoleLineEditor : public LineEditor {
  public:
    ConsoleLineEditor(HANDLE input, HANDLE output) : console(input, output) {}

    std::optional<std::string> readLine(const std::string& prompt, PromptKind kind) override {
        return editor.readLine(prompt, kind);
    }

  private:
    ConsoleTerminal console;
    TerminalLineEditor editor{console};
};

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// Only where standard input and standard output are both consoles: pipes and
// files are read through std::cin, byte for byte, and a line is not drawn
// where the program's output does not go.
std::unique_ptr<LineEditor> openTerminalEditor() {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!isConsole(input) || !isConsole(output)) {
        return nullptr;
    }
    return std::make_unique<ConsoleLineEditor>(input, output);
}

}  // namespace verantis
