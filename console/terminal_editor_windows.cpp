// Line editing at a Windows console: the console's own line input, which
// gives the arrows, Home/End, insert, history and the F-keys. Tab and Ctrl-W
// end a read early (its wakeup mask); the program then does what the key
// asks through the next read (WakeupEdit). The line is read as UTF-16 and
// handed on as UTF-8, whatever the console's code page.
#include <windows.h>

#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/file_name_completion.h"
#include "console/line_editor.h"
#include "console/wakeup_edit.h"

namespace verantis {

namespace {

constexpr DWORD lineModes = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;

std::string utf8Of(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring wideOf(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
    return wide;
}

INPUT_RECORD keyPress(const WakeupEdit::Key& key) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& press = record.Event.KeyEvent;
    press.bKeyDown = TRUE;
    press.wRepeatCount = 1;
    switch (key.kind) {
        case WakeupEdit::Key::Kind::Character:
            press.uChar.UnicodeChar = key.character;
            break;
        case WakeupEdit::Key::Kind::Left:
            press.wVirtualKeyCode = VK_LEFT;
            press.dwControlKeyState = ENHANCED_KEY;
            break;
        case WakeupEdit::Key::Kind::Backspace:
            press.wVirtualKeyCode = VK_BACK;
            press.uChar.UnicodeChar = L'\b';
            break;
    }
    return record;
}

// A key that is pressed with others and means nothing alone.
bool isModifier(WORD virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

class ConsoleEditor : public LineEditor {
  public:
    // `console` is in line mode already; `mode` is the one it had before.
    // `output` is the console's screen, where the editor draws, or
    // INVALID_HANDLE_VALUE where it could not be opened: Tab and Ctrl-W are
    // then left to the console, which types them into the line, and are
    // dropped from it.
    ConsoleEditor(HANDLE console, DWORD mode, HANDLE output)
        : input(console), savedMode(mode), screen(output) {}
    // At the end of the run; should either fail, there is nothing left to
    // do.
    ~ConsoleEditor() override {
        ::SetConsoleMode(input, savedMode);
        if (screen != INVALID_HANDLE_VALUE) {
            ::CloseHandle(screen);
        }
    }

    ConsoleEditor(const ConsoleEditor&) = delete;
    ConsoleEditor& operator=(const ConsoleEditor&) = delete;

    // One recall list for the whole console: the console keeps it, not the
    // program, so the kind of prompt does not choose one.
    std::optional<std::string> readLine(const std::string& prompt, PromptKind kind) override {
        if (ended) {
            return std::nullopt;
        }
        std::cout << prompt << std::flush;
        afterLastTab.reset();
        std::wstring initial;
        std::wstring line;
        for (;;) {
            line = readConsole(initial);
            if (ended || !wakesAtKeys() || !WakeupEdit::endsAtKey(line)) {
                break;
            }
            WakeupEdit edit(line);
            std::optional<FileNameCompletion> toList;
            if (edit.key() == WakeupEdit::ctrlW) {
                edit.deleteWord();
            } else if (kind == PromptKind::FileName) {
                toList = complete(edit);
            }
            // The next read starts with the whole line, and so with the
            // cursor at its end; a listing, or the question before it, goes
            // below the line, and the line is drawn again below them.
            std::wstring drawn = edit.afterCursor();
            if (toList) {
                drawn += L'\n';
                const WindowSize window = windowSize();
                if (toList->asksBeforeListing(window.width, window.height)) {
                    draw(drawn + wideOf(toList->question()));
                    drawn = L'\n';
                    if (answersYes()) {
                        drawn += wideOf(toList->listing(screenWidth()));
                    }
                } else {
                    drawn += wideOf(toList->listing(screenWidth()));
                }
                drawn += wideOf(prompt) + edit.initialText();
            }
            draw(drawn);
            initial = edit.initialText();
            giveKeys(edit.keys());
        }
        // Ctrl-Z ends the input, as the C runtime reads it; what comes before
        // it on the line is still a line.
        if (const std::size_t stop = line.find(L'\x1a'); stop != std::wstring::npos) {
            line.resize(stop);
            ended = true;
            if (line.empty()) {
                return std::nullopt;
            }
        }
        if (ended && line.empty()) {
            return std::nullopt;
        }
        // The line end goes with the other control characters.
        return utf8Of(WakeupEdit::printable(line));
    }

  private:
    // The line as a Tab left it: the text before and after the cursor.
    using LineState = std::pair<std::wstring, std::wstring>;

    // One read of the console's line input that starts with `initial`
    // typed: all it returns up to Enter or a wakeup key. Nothing read (a
    // failed read, or one that Ctrl-C broke off) ends the input, as the end
    // of a pipe does.
    std::wstring readConsole(const std::wstring& initial) {
        std::wstring line;
        // A line longer than the buffer comes in parts, the later ones from
        // what the console still holds of it.
        std::vector<wchar_t> chunk(initial.size() + 4096);
        std::copy(initial.begin(), initial.end(), chunk.begin());
        CONSOLE_READCONSOLE_CONTROL control{};
        control.nLength = sizeof(control);
        control.nInitialChars = static_cast<ULONG>(initial.size());
        control.dwCtrlWakeupMask = wakesAtKeys() ? WakeupEdit::wakeupMask : 0;
        while (line.empty() ||
               (line.back() != L'\n' && !(wakesAtKeys() && WakeupEdit::endsAtKey(line)))) {
            DWORD count = 0;
            if (::ReadConsoleW(input, chunk.data(), static_cast<DWORD>(chunk.size()), &count,
                               &control) == 0 ||
                count == 0) {
                ended = true;
                break;
            }
            line.append(chunk.data(), count);
            control.nInitialChars = 0;
        }
        return line;
    }

    // Tab at the file name prompt: completes the name before the cursor as
    // far as the matches agree. A Tab that finds the line as the Tab before
    // left it returns the matches to list instead.
    std::optional<FileNameCompletion> complete(WakeupEdit& edit) {
        const std::string typed = utf8Of(WakeupEdit::printable(edit.beforeCursor()));
        FileNameCompletion completion(typed);
        const std::string completed = completion.completed();
        std::optional<FileNameCompletion> toList;
        if (completed.size() > typed.size()) {
            edit.insert(wideOf(completed.substr(typed.size())));
        } else if (completion.matches().size() > 1 &&
                   afterLastTab == LineState{edit.beforeCursor(), edit.afterCursor()}) {
            toList = std::move(completion);
        }
        afterLastTab = LineState{edit.beforeCursor(), edit.afterCursor()};
        return toList;
    }

    // Reads the key that answers the question before a listing: the next
    // key pressed, but for a modifier alone. Events before it, which line
    // input ignores, go with it; those after it stay for the next read.
    // Whether it lists the matches; a read that fails does not, and the
    // next read meets the failure.
    bool answersYes() const {
        for (;;) {
            INPUT_RECORD record{};
            DWORD count = 0;
            if (::ReadConsoleInputW(input, &record, 1, &count) == 0 || count == 0) {
                return false;
            }
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0 &&
                !isModifier(record.Event.KeyEvent.wVirtualKeyCode)) {
                return FileNameCompletion::listsAfter(record.Event.KeyEvent.uChar.UnicodeChar);
            }
        }
    }

    // Whether reads end at Tab and Ctrl-W: only where the editor can draw.
    bool wakesAtKeys() const { return screen != INVALID_HANDLE_VALUE; }

    // Writes `text` at the cursor. Should the write fail, only the screen is
    // off: the console still holds the line, and reads it the same.
    void draw(const std::wstring& text) const {
        DWORD written = 0;
        if (!text.empty()) {
            ::WriteConsoleW(screen, text.data(), static_cast<DWORD>(text.size()), &written,
                            nullptr);
        }
    }

    struct WindowSize {
        std::size_t width;
        std::size_t height;
    };
    // The size of the console's window, the part of its buffer on the
    // screen; 80 wide and of no known height where it cannot be had.
    WindowSize windowSize() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (::GetConsoleScreenBufferInfo(screen, &info) == 0 ||
            info.srWindow.Right < info.srWindow.Left || info.srWindow.Bottom < info.srWindow.Top) {
            return {80, 0};
        }
        return {static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1),
                static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1)};
    }

    // The width of the console's screen buffer, where its lines wrap; 80
    // where it cannot be had.
    std::size_t screenWidth() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (::GetConsoleScreenBufferInfo(screen, &info) == 0 || info.dwSize.X <= 0) {
            return 80;
        }
        return static_cast<std::size_t>(info.dwSize.X);
    }

    // Puts `keys` in the console's input before any the user has typed
    // ahead, so that the next read applies them first. Should the console
    // take none back, the line reads on as the console has it (without the
    // edit, and without the keys typed ahead).
    void giveKeys(const std::vector<WakeupEdit::Key>& keys) {
        std::vector<INPUT_RECORD> records;
        records.reserve(keys.size());
        for (const WakeupEdit::Key& key : keys) {
            records.push_back(keyPress(key));
        }
        DWORD pending = 0;
        if (::GetNumberOfConsoleInputEvents(input, &pending) != 0 && pending > 0) {
            std::vector<INPUT_RECORD> ahead(pending);
            DWORD taken = 0;
            if (::ReadConsoleInputW(input, ahead.data(), pending, &taken) != 0) {
                records.insert(records.end(), ahead.begin(), ahead.begin() + taken);
            }
        }
        if (records.empty()) {
            return;
        }
        DWORD written = 0;
        ::WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written);
    }

    HANDLE input;
    DWORD savedMode;
    HANDLE screen;
    std::optional<LineState> afterLastTab;
    bool ended = false;
};

}  // namespace

std::unique_ptr<LineEditor> openTerminalEditor() {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // Only a console handle has a console mode: pipes and files are read
    // through std::cin, byte for byte.
    if (input == INVALID_HANDLE_VALUE || input == nullptr || ::GetConsoleMode(input, &mode) == 0) {
        return nullptr;
    }
    // A console that cannot be put in line mode is read as it is.
    if ((mode & lineModes) != lineModes && ::SetConsoleMode(input, mode | lineModes) == 0) {
        return nullptr;
    }
    // The screen of the console that is read, whatever standard output is.
    HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    return std::make_unique<ConsoleEditor>(input, mode, screen);
}

}  // namespace verantis
