// Line editing at a terminal with libedit's own interface: one history list
// per kind of prompt, emacs key bindings, and the program's own reader of
// the keys, which handles the signals at a prompt with TerminalSignals.
#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/file_name_completion.h"
#include "console/line_editor.h"
#include "console/shell_word.h"
#include "console/terminal_signals.h"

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

// The earlier lines that Up, Down and Ctrl-R recall at one kind of prompt. A
// capacity of 0 keeps nothing, for the prompts that recall nothing.
class Recall {
  public:
    explicit Recall(int capacity) : keepsLines(capacity > 0), list(::history_init()) {
        if (keepsLines) {
            ::history(list, &event, H_SETSIZE, capacity);
            ::history(list, &event, H_SETUNIQUE, 1);  // not the previous line again
        }
    }
    ~Recall() { ::history_end(list); }

    Recall(const Recall&) = delete;
    Recall& operator=(const Recall&) = delete;

    // Makes this the list that `editor` recalls from.
    void useIn(EditLine* editor) { ::el_set(editor, EL_HIST, ::history, list); }

    void add(const std::string& line) {
        if (keepsLines && !line.empty()) {
            ::history(list, &event, H_ENTER, line.c_str());
        }
    }

  private:
    bool keepsLines;
    History* list;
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
        // Not libedit's own signal handling (EL_SIGNAL), which sends each
        // signal again to the whole process group: TerminalSignals.
        ::el_set(editor, EL_GETCFN, &EditlineEditor::readCharacter);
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
        promptKind = kind;
        afterLastTab.reset();
        Recall& recall = recallFor(kind);
        recall.useIn(editor);
        int count = 0;
        const char* typed = nullptr;
        {
            const TerminalSignals signals;
            typed = ::el_gets(editor, &count);
        }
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
        recall.add(line);
        return line;
    }

  private:
    // The line as it stands, with the cursor's place in it.
    struct LineState {
        std::string text;
        std::size_t cursor = 0;
        bool operator==(const LineState&) const = default;
    };

    static EditlineEditor& editorOf(EditLine* line) {
        void* self = nullptr;
        ::el_get(line, EL_CLIENTDATA, &self);
        return *static_cast<EditlineEditor*>(self);
    }

    static const char* promptOf(EditLine* line) { return editorOf(line).prompt.c_str(); }

    // Reads one character of the terminal's UTF-8 for libedit, as its own
    // reader does: bytes that are no character are dropped. Returns 1, 0 at
    // the end of the input, or -1 on an error.
    static int readCharacter(EditLine* line, wchar_t* character) {
        // libedit has set its settings before it first asks.
        TerminalSignals::keepEditingSettings();
        std::array<char, MB_LEN_MAX> bytes{};
        std::size_t count = 0;
        for (;;) {
            if (count > 0) {
                std::mbstate_t state{};
                const std::size_t size = std::mbrtowc(character, bytes.data(), count, &state);
                if (size == static_cast<std::size_t>(-1)) {
                    // The last byte may begin a character of its own.
                    bytes[0] = bytes[count - 1];
                    count = count > 1 ? 1 : 0;
                    continue;
                }
                if (size != static_cast<std::size_t>(-2)) {
                    ++editorOf(line).charactersRead;
                    return 1;
                }
                if (count == bytes.size()) {
                    count = 0;  // too long to be a character
                }
            }
            const int got = readByte(line, bytes[count]);
            if (got != 1) {
                *character = L'\0';
                return got;
            }
            ++count;
        }
    }

    // Waits for a byte of input. A signal ends the wait, and what it asks is
    // done before the wait goes on: after fg the line is drawn again, after
    // a resize the screen's size is read again.
    static int readByte(EditLine* line, char& byte) {
        for (;;) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, -1) < 0) {
                if (errno != EINTR) {
                    return -1;
                }
                if (TerminalSignals::resized()) {
                    ::el_resize(line);
                }
                if (TerminalSignals::continued()) {
                    TerminalSignals::takeTerminal();
                    ::el_set(line, EL_REFRESH);
                }
                continue;
            }
            const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return static_cast<int>(got);
        }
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
            {L"verantis-kill-shell-word",
             L"Kill back to the white space before the cursor, as the shells do",
             &killShellWord,
             {L"^W", nullptr}},
            {L"verantis-kill-word-before",
             L"Kill the word before the cursor",
             &killWordBefore,
             {L"\033\177", L"\033^H"}},
            {L"verantis-kill-word-after",
             L"Kill the next word",
             &killWordAfter,
             {L"\033d", L"\033D"}},
            {L"verantis-kill-to-end", L"Kill to the end of the line", &killToEnd, {L"^K", nullptr}},
            {L"verantis-kill-to-start",
             L"Kill to the start of the line",
             &killToStart,
             {L"^U", nullptr}},
            {L"verantis-yank", L"Insert the text killed last", &yank, {L"^Y", nullptr}},
            {L"verantis-complete-file-name",
             L"At the file name prompt, complete a file or folder name",
             &completeFileName,
             {L"^I", nullptr}},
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
            {"^A", "ed-move-to-beg"},
            {"^E", "ed-move-to-end"},
            {"\033b", "ed-prev-word"},
            {"\033f", "em-next-word"},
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

    // The kills: the text between `from` and `to` leaves the line for the
    // kill buffer, which Ctrl-Y inserts. libedit's own kill buffer keeps
    // only the last kill, so the program keeps one of its own. `keyLength`
    // is the number of characters the key sends: a kill right after another
    // kill, with no key between, adds to what it killed, in front where the
    // text was before the cursor and behind where it was after it, as
    // readline joins them.
    unsigned char killBetween(EditLine* line, std::size_t from, std::size_t to,
                              std::size_t keyLength) {
        const bool joined = lastKillEnded && charactersRead == *lastKillEnded + keyLength;
        lastKillEnded = charactersRead;
        const LineInfoW* info = ::el_wline(line);
        const auto cursor = static_cast<std::size_t>(info->cursor - info->buffer);
        if (from == to) {
            return CC_ERROR;
        }
        const std::wstring text(info->buffer + from, info->buffer + to);
        const bool beforeCursor = to == cursor;
        if (!joined) {
            killed = text;
        } else if (beforeCursor) {
            killed.insert(0, text);
        } else {
            killed += text;
        }
        if (!beforeCursor) {
            ::el_cursor(line, static_cast<int>(to - cursor));
        }
        ::el_wdeletestr(line, static_cast<int>(to - from));
        return CC_REFRESH;
    }

    // The line as libedit holds it, and the cursor's place in it.
    static std::pair<std::wstring_view, std::size_t> wideLine(EditLine* line) {
        const LineInfoW* info = ::el_wline(line);
        return {std::wstring_view(info->buffer,
                                  static_cast<std::size_t>(info->lastchar - info->buffer)),
                static_cast<std::size_t>(info->cursor - info->buffer)};
    }

    // Ctrl-W. libedit's own word ends at punctuation, the shells' only at
    // white space.
    static unsigned char killShellWord(EditLine* line, int /*key*/) {
        const auto [text, cursor] = wideLine(line);
        return editorOf(line).killBetween(line, shellWordStart(text, cursor), cursor, 1);
    }

    // Alt-Backspace, as ESC and DEL or ESC and Ctrl-H.
    static unsigned char killWordBefore(EditLine* line, int /*key*/) {
        const auto [text, cursor] = wideLine(line);
        return editorOf(line).killBetween(line, editorWordStart(text, cursor), cursor, 2);
    }

    // Alt-D, as ESC and d; Ctrl-Delete sends a longer sequence.
    static unsigned char killWordAfter(EditLine* line, int /*key*/) {
        return editorOf(line).killNextWord(line, 2);
    }

    unsigned char killNextWord(EditLine* line, std::size_t keyLength) {
        const auto [text, cursor] = wideLine(line);
        return killBetween(line, cursor, editorWordEnd(text, cursor), keyLength);
    }

    static unsigned char killToEnd(EditLine* line, int /*key*/) {
        const auto [text, cursor] = wideLine(line);
        return editorOf(line).killBetween(line, cursor, text.size(), 1);
    }

    static unsigned char killToStart(EditLine* line, int /*key*/) {
        const auto [text, cursor] = wideLine(line);
        return editorOf(line).killBetween(line, 0, cursor, 1);
    }

    // Ctrl-Y: the text killed last, before the cursor.
    static unsigned char yank(EditLine* line, int /*key*/) {
        const std::wstring& killed = editorOf(line).killed;
        if (killed.empty()) {
            return CC_NORM;
        }
        return ::el_winsertstr(line, killed.c_str()) == 0 ? CC_REFRESH : CC_ERROR;
    }

    // Tab. At the file name prompt it completes the name before the cursor
    // as far as the matches agree, and rings where several still match; a
    // Tab that finds the line as the Tab before left it lists them, after a
    // question where they are many. Elsewhere it does nothing.
    static unsigned char completeFileName(EditLine* line, int /*key*/) {
        EditlineEditor& self = editorOf(line);
        if (self.promptKind != PromptKind::FileName) {
            return CC_ERROR;
        }
        // No exception may pass through libedit's C: memory that runs out
        // while the names are read only rings.
        try {
            return self.complete(line);
        } catch (const std::exception&) {
            return CC_ERROR;
        }
    }

    // Tab at the file name prompt.
    unsigned char complete(EditLine* line) {
        const LineInfo* info = ::el_line(line);
        const std::string typed(info->buffer, info->cursor);
        const FileNameCompletion completion(typed);
        const std::size_t matches = completion.matches().size();
        const std::string completed = completion.completed();
        const bool again = afterLastTab == stateOf(line);
        // Nothing matches, or several do and the first Tab adds nothing.
        unsigned char result = CC_ERROR;
        if (completed.size() > typed.size()) {
            if (::el_insertstr(line, completed.c_str() + typed.size()) != 0) {
                return CC_ERROR;  // the line can hold no more
            }
            result = matches == 1 ? CC_REFRESH : CC_REFRESH_BEEP;
        } else if (matches == 1) {
            result = CC_NORM;
        } else if (matches > 1 && again) {
            // Below the line, which is drawn again after the list.
            int width = 0;
            int height = 0;
            ::el_get(line, EL_GETTC, "co", &width);
            ::el_get(line, EL_GETTC, "li", &height);
            const auto columns = static_cast<std::size_t>(width);
            std::fputs("\n", stdout);
            if (completion.asksBeforeListing(columns, static_cast<std::size_t>(height))) {
                std::fputs(completion.question().c_str(), stdout);
                std::fflush(stdout);
                const bool yes = answeredYes(line);
                std::fputs("\n", stdout);
                if (!yes) {
                    std::fflush(stdout);
                    afterLastTab = stateOf(line);
                    return CC_REDISPLAY;
                }
            }
            std::fputs(completion.listing(columns).c_str(), stdout);
            std::fflush(stdout);
            result = CC_REDISPLAY;
        }
        afterLastTab = stateOf(line);
        return result;
    }

    // Reads the answer to a question, a whole key, so that no part of an
    // escape sequence reaches the line after it. Whether it lists the
    // matches.
    static bool answeredYes(EditLine* line) {
        wchar_t key = 0;
        if (::el_wgetc(line, &key) != 1) {
            return false;
        }
        if (key != L'\033') {
            return FileNameCompletion::listsAfter(key);
        }
        if (::el_wgetc(line, &key) == 1 && (key == L'[' || key == L'O')) {
            readSequence(line, key);
        }
        return false;
    }

    static LineState stateOf(EditLine* line) {
        const LineInfo* info = ::el_line(line);
        return {std::string(info->buffer, info->lastchar),
                static_cast<std::size_t>(info->cursor - info->buffer)};
    }

    // Reads the rest of a key's escape sequence after ESC [ (a control
    // sequence: parameters and intermediates, then one final byte) or ESC O
    // (one byte follows). Returns the introducer and what follows it, empty
    // where it turned out to be no control sequence (what was read of it is
    // dropped all the same), or nullopt at the end of the input.
    static std::optional<std::string> readSequence(EditLine* line, wchar_t introducer) {
        std::string sequence(1, static_cast<char>(introducer));
        for (;;) {
            wchar_t next = 0;
            if (::el_wgetc(line, &next) != 1) {
                return std::nullopt;
            }
            // Beyond ASCII, no key's sequence.
            if (next > 0x7E) {
                return std::string();
            }
            sequence += static_cast<char>(next);
            if (introducer == L'O' || next >= 0x40) {
                return sequence;
            }
            if (next < 0x20) {
                return std::string();
            }
        }
    }

    // Called after ESC [ or ESC O.
    static unsigned char escapeSequence(EditLine* line, int introducer) {
        const std::optional<std::string> read =
            readSequence(line, static_cast<wchar_t>(introducer));
        if (!read) {
            return CC_EOF;
        }
        const std::string& sequence = *read;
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
        };
        if (sequence == "[3~") {  // Delete
            return deleteNextCharacter(line);
        }
        if (sequence == "[3;5~") {  // Ctrl-Delete, after its ESC
            return editorOf(line).killNextWord(line, sequence.size() + 1);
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
                return none;
        }
    }

    EditLine* editor;
    std::string prompt;
    PromptKind promptKind = PromptKind::Name;
    Recall chatLines{100};
    Recall fileNames{20};
    Recall none{0};
    // The line being read as the last Tab left it; empty before its first.
    std::optional<LineState> afterLastTab;
    // The characters read from the terminal so far, and their number when
    // the last kill was done; a kill joins the one before when only its own
    // key came between.
    std::size_t charactersRead = 0;
    std::optional<std::size_t> lastKillEnded;
    std::wstring killed;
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
