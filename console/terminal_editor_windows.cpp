// Line editing at a Windows console: the console's own line input, which
// gives the arrows, Home/End, insert, history and F7. The line is read as
// UTF-16 and handed on as UTF-8, whatever the console's code page.
#include <windows.h>

#include <iostream>
#include <iterator>

#include "console/line_editor.h"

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

class ConsoleEditor : public LineEditor {
  public:
    // `console` is in line mode already; `mode` is the one it had before.
    ConsoleEditor(HANDLE console, DWORD mode) : input(console), savedMode(mode) {}
    // At the end of the run; should it fail, there is nothing left to do.
    ~ConsoleEditor() override { ::SetConsoleMode(input, savedMode); }

    ConsoleEditor(const ConsoleEditor&) = delete;
    ConsoleEditor& operator=(const ConsoleEditor&) = delete;

    // One recall list for the whole console: the console keeps it, not the
    // program, so the kind of prompt does not choose one.
    std::optional<std::string> readLine(const std::string& prompt, PromptKind /*kind*/) override {
        if (ended) {
            return std::nullopt;
        }
        std::cout << prompt << std::flush;
        std::wstring line;
        while (line.empty() || line.back() != L'\n') {
            wchar_t chunk[512];
            DWORD count = 0;
            // Nothing read (a failed read, or one that Ctrl-C broke off)
            // ends the input, as the end of a pipe does.
            if (::ReadConsoleW(input, chunk, DWORD{std::size(chunk)}, &count, nullptr) == 0 ||
                count == 0) {
                ended = true;
                break;
            }
            line.append(chunk, count);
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
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) {
            line.pop_back();
        }
        if (ended && line.empty()) {
            return std::nullopt;
        }
        return utf8Of(line);
    }

  private:
    HANDLE input;
    DWORD savedMode;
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
    return std::make_unique<ConsoleEditor>(input, mode);
}

}  // namespace verantis
