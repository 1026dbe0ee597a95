// The line editor at a POSIX terminal, where a person is there to use it.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "console/terminal_line_editor.h"
#include "console/terminal_posix.h"

namespace verantis {

namespace {

// Whether the locale's variables name an encoding the editor reads: UTF-8,
// or the C locale's ASCII (no variable set, C or POSIX). Under any other
// encoding, such as ISO-8859-1, or a name without one ("en_US", which is
// ISO-8859-1 to glibc), each byte is read as it is typed, without an editor.
// Only the names are looked at: the program calls no locale function, so a
// locale named but not installed reads the same as an installed one.
bool localeIsEdited() {
    // The C library's order: the first one set wins.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        const std::string_view name = value;
        if (name == "C" || name == "POSIX") {
            return true;
        }
        // "en_US.UTF-8@euro", and macOS's LC_CTYPE of "UTF-8" alone.
        const std::size_t dot = name.find('.');
        std::string_view encoding = dot == std::string_view::npos ? name : name.substr(dot + 1);
        encoding = encoding.substr(0, encoding.find('@'));
        std::string plain;
        for (const char c : encoding) {
            if (c != '-' && c != '_') {
                plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return plain == "utf8";
    }
    return true;
}

// The editor with the terminal it edits on.
class PosixTerminalEditor : public LineEditor {
  public:
    std::optional<std::string> readLine(const std::string& prompt, PromptKind kind) override {
        return editor.readLine(prompt, kind);
    }

  private:
    PosixTerminal terminal;
    TerminalLineEditor editor{terminal};
};

// A terminal that shows what the editor draws: named, and not "dumb".
bool terminalDraws() {
    const char* type = std::getenv("TERM");
    return type != nullptr && *type != '\0' && std::string_view(type) != "dumb";
}

}  // namespace

std::unique_ptr<LineEditor> openTerminalEditor() {
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0 || !terminalDraws() ||
        !localeIsEdited()) {
        return nullptr;
    }
    // The reply worker never writes while the editor reads: the chat joins
    // each worker before it asks for the next line.
    return std::make_unique<PosixTerminalEditor>();
}

}  // namespace verantis
