// Line editing at a terminal with libedit's own interface: one history list
// per kind of prompt, emacs key bindings, and the terminal restored when a
// signal ends the program.
#include <histedit.h>
#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/line_editor.h"

namespace verantis {

namespace {

// The encoding a locale's name gives, as in en_US.ISO-8859-1, lowercased
// and without dashes; empty when no locale is named.
std::string encodingNamed() {
    // glibc's order of the variables.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name == nullptr || *name == '\0') {
            continue;
        }
        if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
            return "";
        }
        const char* dot = std::strchr(name, '.');
        std::string encoding;
        for (const char* c = dot != nullptr ? dot + 1 : ""; *c != '\0' && *c != '@'; ++c) {
            if (*c != '-') {
                encoding += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            }
        }
        return encoding.empty() ? "unknown" : encoding;
    }
    return "";
}

// Sets the character type libedit edits with, and says whether to edit at
// all. libedit edits characters of more than one byte only in a UTF-8
// locale, and drops the bytes of any other encoding. So only the C/POSIX
// locale (ASCII, or no locale named) falls back to C.UTF-8; under any other
// encoding the program reads without an editor, byte for byte.
bool chooseEditingLocale() {
    std::string encoding;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        encoding = nl_langinfo(CODESET);
        if (encoding == "UTF-8") {
            return true;
        }
        // The C locale's ASCII, as glibc and as macOS name it.
        if (encoding == "ANSI_X3.4-1968" || encoding == "US-ASCII") {
            encoding.clear();
        }
    } else {
        // The locale named is not installed; its name still tells its
        // encoding.
        encoding = encodingNamed();
    }
    if (encoding.empty() || encoding == "utf8") {
        // Not every system has C.UTF-8; macOS names its UTF-8 character
        // type "UTF-8".
        for (const char* fallback : {"C.UTF-8", "UTF-8"}) {
            if (std::setlocale(LC_CTYPE, fallback) != nullptr &&
                std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
                return true;
            }
        }
    }
    std::setlocale(LC_CTYPE, "C");
    return false;
}

class Recall {
  public:
    explicit Recall(int size) : list(::history_init()) {
        ::history(list, &event, H_SETSIZE, size);
        ::history(list, &event, H_SETUNIQUE, 1);  // not the previous line again
    }
    ~Recall() { ::history_end(list); }

    Recall(const Recall&) = delete;
    Recall& operator=(const Recall&) = delete;

    void add(const std::string& line) {
        if (!line.empty()) {
            ::history(list, &event, H_ENTER, line.c_str());
        }
    }

    History* list;

  private:
    HistEvent event{};
};

class EditlineEditor : public LineEditor {
  public:
    EditlineEditor() : editor(::el_init("verantis", stdin, stdout, stderr)) {
        if (editor == nullptr) {
            return;
        }
        ::el_set(editor, EL_CLIENTDATA, this);
        ::el_set(editor, EL_PROMPT, &EditlineEditor::promptOf);
        ::el_set(editor, EL_EDITOR, "emacs");
        // Restores the terminal's mode before a signal such as Ctrl-C ends
        // the program.
        ::el_set(editor, EL_SIGNAL, 1);
        bindKeys();
        // No settings file (~/.editrc) is read: the program has no
        // configuration.
    }
    ~EditlineEditor() override {
        if (editor != nullptr) {
            ::el_end(editor);
        }
    }

    EditlineEditor(const EditlineEditor&) = delete;
    EditlineEditor& operator=(const EditlineEditor&) = delete;

    bool ready() const { return editor != nullptr; }

    std::optional<std::string> readLine(const std::string& text, PromptKind kind) override {
        if (ended) {
            return std::nullopt;
        }
        prompt = text;
        Recall& recall = recallFor(kind);
        ::el_set(editor, EL_HIST, ::history, recall.list);
        int count = 0;
        const char* typed = ::el_gets(editor, &count);
        if (typed == nullptr || count <= 0) {
            // Ctrl-D at an empty line: the shell's prompt that follows starts
            // on a line of its own.
            ended = true;
            std::fputs("\n", stdout);
            std::fflush(stdout);
            return std::nullopt;
        }
        std::string line(typed, static_cast<std::size_t>(count));
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        if (&recall != &noRecall) {
            recall.add(line);
        }
        return line;
    }

  private:
    static const char* promptOf(EditLine* line) {
        void* self = nullptr;
        ::el_get(line, EL_CLIENTDATA, &self);
        return static_cast<EditlineEditor*>(self)->prompt.c_str();
    }

    // Keys of the program's own. An escape sequence is read whole and mapped
    // to what the key does, so a key the program does not know (Insert,
    // PageUp, Ctrl-Up, ...) is dropped, never typed into the line.
    void bindKeys() {
        // Through the wide interface: the narrow one copies a new function's
        // name and help and never frees the copies.
        const struct {
            const wchar_t* name;
            const wchar_t* help;
            unsigned char (*function)(EditLine*, int);
            const wchar_t* keys[2];
        } functions[] = {
            {L"verantis-delete-or-end",
             L"End of input at an empty line, else delete the next character",
             &deleteOrEnd,
             {L"^D", nullptr}},
            {L"verantis-escape-sequence",
             L"Read an escape sequence whole and do what its key does",
             &escapeSequence,
             {L"\033[", L"\033O"}},
        };
        for (const auto& function : functions) {
            ::el_wset(editor, EL_ADDFN, function.name, function.help, function.function);
            for (const wchar_t* keys : function.keys) {
                if (keys != nullptr) {
                    ::el_wset(editor, EL_BIND, keys, function.name, nullptr);
                }
            }
        }
        const char* const bindings[][2] = {
            {"^A", "ed-move-to-beg"},      {"^E", "ed-move-to-end"},
            {"^K", "ed-kill-line"},        {"^U", "vi-kill-line-prev"},
            {"^W", "ed-delete-prev-word"}, {"\033b", "ed-prev-word"},
            {"\033f", "em-next-word"},     {"\033d", "em-delete-next-word"},
        };
        for (const auto& [keys, command] : bindings) {
            ::el_set(editor, EL_BIND, keys, command, nullptr);
        }
    }

    static unsigned char deleteNextCharacter(EditLine* line) {
        const LineInfo* info = ::el_line(line);
        if (info->cursor == info->lastchar) {
            return CC_ERROR;
        }
        ::el_cursor(line, 1);
        ::el_deletestr(line, 1);
        return CC_REFRESH;
    }

    // Ctrl-D. libedit's own binding writes "^D" on the screen before it ends
    // the input.
    static unsigned char deleteOrEnd(EditLine* line, int /*key*/) {
        const LineInfo* info = ::el_line(line);
        if (info->buffer == info->lastchar) {
            return CC_EOF;
        }
        return deleteNextCharacter(line);
    }

    // Called after ESC [ (a control sequence: parameters and intermediates,
    // then one final byte) or ESC O (one byte follows).
    static unsigned char escapeSequence(EditLine* line, int introducer) {
        std::string sequence(1, static_cast<char>(introducer));
        for (;;) {
            char next = 0;
            if (::el_getc(line, &next) != 1) {
                return CC_EOF;
            }
            sequence += next;
            const auto byte = static_cast<unsigned char>(next);
            if (introducer == 'O' || (byte >= 0x40 && byte <= 0x7E)) {
                break;
            }
            if (byte < 0x20 || byte > 0x3F) {
                // Not a control sequence after all: the whole of it is dropped.
                return CC_NORM;
            }
        }
        // Keys that libedit's own bindings do: the key that does it is pushed.
        const struct {
            std::string_view sequences[4];
            const char* key;
        } keys[] = {
            {{"[D", "OD"}, "\002"},                // Left
            {{"[C", "OC"}, "\006"},                // Right
            {{"[A", "OA"}, "\020"},                // Up
            {{"[B", "OB"}, "\016"},                // Down
            {{"[H", "OH", "[1~", "[7~"}, "\001"},  // Home
            {{"[F", "OF", "[4~", "[8~"}, "\005"},  // End
            {{"[1;5D", "[1;3D", "Od"}, "\033b"},   // Ctrl- and Alt-Left
            {{"[1;5C", "[1;3C", "Oc"}, "\033f"},   // Ctrl- and Alt-Right
            {{"[3;5~"}, "\033d"},                  // Ctrl-Delete
        };
        if (sequence == "[3~") {  // Delete
            return deleteNextCharacter(line);
        }
        for (const auto& key : keys) {
            for (const std::string_view known : key.sequences) {
                if (!known.empty() && known == sequence) {
                    ::el_push(line, key.key);
                    return CC_NORM;
                }
            }
        }
        return CC_NORM;
    }

    Recall& recallFor(PromptKind kind) {
        switch (kind) {
            case PromptKind::ChatLine:
                return chatLines;
            case PromptKind::FileName:
                return fileNames;
            default:
                return noRecall;
        }
    }

    EditLine* editor;
    std::string prompt;
    Recall chatLines{100};
    Recall fileNames{20};
    Recall noRecall{1};
    bool ended = false;
};

}  // namespace

std::unique_ptr<LineEditor> openTerminalEditor() {
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0 || !chooseEditingLocale()) {
        return nullptr;
    }
    // The reply worker never writes while the editor reads: the chat joins
    // each worker before it asks for the next line.
    auto editor = std::make_unique<EditlineEditor>();
    if (!editor->ready()) {
        return nullptr;
    }
    return editor;
}

}  // namespace verantis
