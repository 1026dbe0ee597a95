// Line editing at a terminal with libedit's own interface: one history list
// per kind of prompt, emacs key bindings, and the terminal restored when a
// signal ends the program.
#include <histedit.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "app/line_editor.h"

namespace verantis {

namespace {

// libedit edits characters of more than one byte only in a UTF-8 locale. The
// C locale (chosen, or left in place when none or an uninstalled one is set)
// names no character set, so the editor takes C.UTF-8 there; a terminal set to
// any other character set is read without an editor rather than in an
// encoding it does not use.
bool useUtf8CharacterType() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        return true;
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

    // The keys as terminals send them; libedit leaves some of these unbound
    // under tmux and xterm.
    void bindKeys() {
        const char* const bindings[][2] = {
            {"\033[D", "ed-prev-char"},         {"\033OD", "ed-prev-char"},
            {"\033[C", "ed-next-char"},         {"\033OC", "ed-next-char"},
            {"\033[A", "ed-prev-history"},      {"\033OA", "ed-prev-history"},
            {"\033[B", "ed-next-history"},      {"\033OB", "ed-next-history"},
            {"\033[H", "ed-move-to-beg"},       {"\033OH", "ed-move-to-beg"},
            {"\033[1~", "ed-move-to-beg"},      {"\033[7~", "ed-move-to-beg"},
            {"\033[F", "ed-move-to-end"},       {"\033OF", "ed-move-to-end"},
            {"\033[4~", "ed-move-to-end"},      {"\033[8~", "ed-move-to-end"},
            {"\033[3~", "ed-delete-next-char"}, {"^A", "ed-move-to-beg"},
            {"^E", "ed-move-to-end"},           {"^K", "ed-kill-line"},
            {"^U", "vi-kill-line-prev"},        {"^W", "ed-delete-prev-word"},
        };
        for (const auto& [keys, command] : bindings) {
            ::el_set(editor, EL_BIND, keys, command, nullptr);
        }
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
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0 || !useUtf8CharacterType()) {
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
