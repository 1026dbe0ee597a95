#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/file_name_completion.h"
#include "console/kill_ring.h"
#include "console/line_display.h"
#include "console/line_editor.h"
#include "console/recall_list.h"
#include "console/terminal.h"

namespace verantis {

// The program's own line editor, written once over a Terminal: the same keys,
// kills, recall and completion on every platform (the manual's LINE EDITING
// lists them). The line and the cursor move by grapheme clusters, so a wide
// character, an emoji or a letter with its accents is one character. Keys it
// does not handle are ignored, and a control character never enters the line,
// but a Tab in a paste.
class TerminalLineEditor : public LineEditor {
  public:
    // The recall lists' lengths.
    static constexpr std::size_t chatLinesKept = 100;
    static constexpr std::size_t fileNamesKept = 20;

    explicit TerminalLineEditor(Terminal& screen);

    // Enter returns the line and keeps it for recall. Ctrl-D at an empty line
    // returns nullopt. When the input closes, the text typed is returned as a
    // pipe's last line, and nullopt from then on. Where the terminal cannot
    // take its editing mode, the line is read as the terminal's own mode
    // gives it, echoed and edited by the terminal itself: the keys' text up
    // to Enter.
    std::optional<std::string> readLine(const std::string& text, PromptKind promptKind) override;

  private:
    // What the key before this one did, for the keys that continue it.
    enum class Last { Other, Typing, Kill, Yank, Tab };
    enum class Outcome { Editing, Entered, Ended };
    struct Snapshot {
        std::string line;
        std::size_t cursor = 0;
    };
    struct Search {
        std::string text;
        std::optional<std::size_t> found;
        bool failed = false;
        Snapshot before;
    };

    std::optional<std::string> readPlainly(const std::string& text);
    Outcome handle(const Key& key);
    Outcome handleInSearch(const Key& key);
    Outcome handleControl(char32_t letter);
    void handleAlt(char32_t letter);
    void redraw();
    void ring();

    // Edits, each kept for undo.
    void keepForUndo();
    void insert(std::string_view text);
    void erase(std::size_t from, std::size_t to);
    void kill(std::size_t from, std::size_t to, bool beforeCursor);
    void yank();
    void yankEarlier();
    void transpose();
    enum class Case { Upper, Lower, Capital };
    void changeCase(Case wanted);
    void undo();
    void recall(bool earlier);
    void setLine(std::string text);

    void complete();
    void list(const FileNameCompletion& completion);
    void searchFrom(std::size_t before);
    void endSearch();

    RecallList& recallList();

    Terminal& terminal;
    LineDisplay display;
    KillRing kills;
    RecallList chatLines{chatLinesKept};
    RecallList fileNames{fileNamesKept};
    RecallList noLines{0};
    bool closed = false;

    // The line being read.
    std::string prompt;
    PromptKind kind = PromptKind::Name;
    std::string line;
    std::size_t cursor = 0;
    Last last = Last::Other;
    Last previous = Last::Other;
    std::vector<Snapshot> undoList;
    // The recalled line shown (the list's size: the line being typed, kept
    // in `typed` while an earlier one is shown).
    std::size_t recalled = 0;
    std::string typed;
    // The bytes of the kill yanked last, which Alt-Y replaces.
    std::size_t yankStart = 0;
    std::size_t yankEnd = 0;
    std::optional<Search> search;
    // The text of the last search, kept from line to line: Ctrl-R before
    // any text is typed searches for it again.
    std::string lastSearched;
    // A key read while a question waited for its answer, handled next.
    std::optional<Key> unread;
};

}  // namespace verantis
