// The line editor's keys, kills, recall, search, completion and drawing, in
// process: scripted keys over a model of the screen that carries out only
// what terminal.h allows, so that each case checks the line returned, the
// rows drawn and the cursor's place on them.
#include "console/terminal_line_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/line_display.h"
#include "tests/support/key_script.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_terminal.h"

namespace verantis {
namespace {

using testing::alt;
using testing::ctrl;
using testing::named;
using testing::pasted;
using testing::ScratchDir;
using testing::ScriptedTerminal;
using testing::typed;
using Name = Key::Name;
using Keys = std::vector<Key>;

// Takes the left list by value, so that a chain of typed text and single keys can be joined in one
// expression without altering its parts.
Keys operator+(Keys left, const Keys& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

const Key left = named(Name::Left);
const Key right = named(Name::Right);
const Key home = named(Name::Home);
const Key end = named(Name::End);
const Key up = named(Name::Up);
const Key down = named(Name::Down);
const Key enter = named(Name::Enter);
const Key tab = named(Name::Tab);
const Key backspace = named(Name::Backspace);
const Key del = named(Name::Delete);

// The line that `keys` leave on a new editor at a 40 by 10 screen, after
// `earlier` lines were entered at the same kind of prompt.
std::string afterLines(const std::vector<std::string>& earlier, const Keys& keys,
                       PromptKind kind = PromptKind::ChatLine) {
    ScriptedTerminal terminal(40, 10);
    TerminalLineEditor editor(terminal);
    for (const std::string& line : earlier) {
        terminal.add(typed(line) + Keys{named(Key::Name::Enter)});
        // The lines read here are dropped; the calls are made so that the editor keeps the lines
        // for recall and search.
        editor.readLine("> ", kind);
    }
    terminal.add(keys + Keys{named(Key::Name::Enter)});
    std::string line = editor.readLine("> ", kind).value_or("<none>");
    EXPECT_EQ(terminal.screen.faults(), std::vector<std::string>{});
    return line;
}

// The model of the screen that the cases below stand on: what it takes from
// the editor, and that it fails what terminal.h does not allow.
TEST(ScreenModel, CarriesOutTheVtSubsetAndFaultsAnythingElse) {
    // On this screen of four columns and three rows, "abcdef" wraps after d and ends on row 1,
    // column 2. The scrolling case lists four rows because allRows gives the row that left the top
    // as well.
    const struct {
        const char* what;
        std::string output;
        std::vector<std::string> rows;
        std::size_t row;
        std::size_t column;
        std::size_t faults;
    } cases[] = {
        {"text, then a wrap after the last column", "abcdef", {"abcd", "ef", ""}, 1, 2, 0},
        {"the cursor waits after the last column", "abcd", {"abcd", "", ""}, 0, 3, 0},
        {"a wide character does not fit in the last column",
         "abc\xE6\x97\xA5",
         {"abc", "\xE6\x97\xA5", ""},
         1,
         2,
         0},
        // Up from where the cursor waits: it was in the last column.
        {"moves and erases", "abcd\r\nefgh\x1b[1A\x1b[1D\x1b[J", {"ab", "", ""}, 0, 2, 0},
        {"the bottom row scrolls", "a\nb\nc\nd", {"a", "b", "c", "d"}, 2, 1, 0},
        {"a raw control byte", "a\tb", {"ab", "", ""}, 0, 2, 1},
        {"another sequence", "a\x1b[2Jb\x1b[H", {"ab", "", ""}, 0, 2, 2},
        {"a move of none", "ab\x1b[D", {"ab", "", ""}, 0, 2, 1},
        {"a byte that is no UTF-8", "a\xFF", {"a?", "", ""}, 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScreenModel screen(4, 3);
        screen.write(c.output);
        // Cases with faults compare the number of faults and nothing else, so the rows and the
        // cursor given for them are not checked.
        if (c.faults == 0) {
            EXPECT_EQ(screen.allRows(), c.rows);
            EXPECT_EQ(screen.cursorRow(), c.row);
            EXPECT_EQ(screen.cursorColumn(), c.column);
        }
        EXPECT_EQ(screen.faults().size(), c.faults);
    }
}

// An editor on a scripted terminal; every case fails on any output outside
// terminal.h's set, and on a line begun and not ended.
class Editor : public ::testing::Test {
  protected:
    explicit Editor(std::size_t columns = 40, std::size_t rows = 10)
        : terminal(columns, rows), editor(terminal) {}

    // Looks at the fixture's own terminal. A case that makes a local terminal has to check that
    // one itself.
    void TearDown() override {
        EXPECT_EQ(terminal.screen.faults(), std::vector<std::string>{});
        EXPECT_EQ(terminal.linesBegun, terminal.linesEnded);
    }

    std::optional<std::string> readLine(PromptKind kind = PromptKind::ChatLine) {
        return editor.readLine("> ", kind);
    }
    // The line that `keys` leave, read to the input's close.
    std::string edited(const Keys& keys, PromptKind kind = PromptKind::ChatLine) {
        terminal.add(keys);
        return readLine(kind).value_or("<none>");
    }
    // The screen after the script's last key.
    const ScriptedTerminal::Moment& screenAtEnd() const { return terminal.moments.back(); }

    // Declared before the editor, which is built on it and so must be constructed after it.
    ScriptedTerminal terminal;
    TerminalLineEditor editor;
};

TEST_F(Editor, EachKeyEditsTheLineAndPutsTheCursorAtItsPlace) {
    const std::string accented = "ae\xCC\x81";  // a, e and a combining acute
    const struct {
        const char* what;
        Keys keys;
        std::string line;
        std::size_t column;  // the cursor's, after the prompt's two
    } cases[] = {
        {"typing", typed("abc"), "abc", 3},
        {"Left then typing", typed("abc") + Keys{left, left} + typed("X"), "aXbc", 2},
        {"Left over a combining mark", typed(accented) + Keys{left, left} + typed("X"),
         "X" + accented, 1},
        {"Right over a combining mark", typed(accented) + Keys{home, right, right} + typed("X"),
         accented + "X", 3},
        {"a letter typed before a lone mark takes it, and the cursor goes after both",
         typed("\xCC\x81") + Keys{home} + typed("aX"), "a\xCC\x81X", 2},
        {"a letter yanked before a lone mark takes it too",
         typed("a") + Keys{ctrl('u')} + typed("\xCC\x81") + Keys{home, ctrl('y')} + typed("X"),
         "a\xCC\x81X", 2},
        {"and Alt-Y replaces only the kill yanked",
         typed("b") + Keys{ctrl('u')} + typed("a") + Keys{ctrl('u')} + typed("\xCC\x81") +
             Keys{home, ctrl('y'), alt('y')},
         "b\xCC\x81", 1},
        {"Backspace takes the mark with its letter", typed(accented) + Keys{backspace}, "a", 1},
        {"Delete takes the mark with its letter", typed(accented) + Keys{left, del}, "a", 1},
        {"an emoji with its skin tone is one",
         typed("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") + Keys{left} + typed("X"),
         "X\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},
        {"a wide character takes two columns", typed("\xE6\x97\xA5\xE6\x9C\xAC") + Keys{left},
         "\xE6\x97\xA5\xE6\x9C\xAC", 2},
        {"Ctrl-B and Ctrl-F", typed("abc") + Keys{ctrl('b'), ctrl('b'), ctrl('f')}, "abc", 2},
        {"Home and End", typed("abc") + Keys{home} + typed("1") + Keys{end} + typed("2"), "1abc2",
         5},
        {"Ctrl-A and Ctrl-E", typed("abc") + Keys{ctrl('a')} + typed("1") + Keys{ctrl('e')}, "1abc",
         4},
        {"Alt-B and Alt-F by the editor's words",
         typed("see docs/a.txt") + Keys{alt('b'), alt('b'), alt('f')}, "see docs/a.txt", 8},
        {"Ctrl-Left and Alt-Left", typed("one two") + Keys{named(Name::Left, true, false)},
         "one two", 4},
        {"Ctrl-Right and Alt-Right", typed("one two") + Keys{home, named(Name::Right, false, true)},
         "one two", 3},
        {"Ctrl-D deletes under the cursor", typed("abc") + Keys{left, left, ctrl('d')}, "ac", 1},
        {"Ctrl-D at the end does nothing", typed("abc") + Keys{ctrl('d')}, "abc", 3},
        {"Delete at the end does nothing", typed("abc") + Keys{del}, "abc", 3},
        {"Backspace at the start does nothing", typed("abc") + Keys{home, backspace}, "abc", 0},
        {"Ctrl-H is Backspace", typed("abc") + Keys{ctrl('h')}, "ab", 2},
        {"Ctrl-K", typed("one two") + Keys{alt('b'), ctrl('k')}, "one ", 4},
        {"Ctrl-U", typed("one two") + Keys{alt('b'), ctrl('u')}, "two", 0},
        {"Ctrl-W takes a shell word", typed("I said don't") + Keys{ctrl('w')}, "I said ", 7},
        {"Ctrl-W takes a path", typed("see docs/a.txt") + Keys{ctrl('w')}, "see ", 4},
        {"Alt-Backspace takes an editor word",
         typed("see docs/a.txt") + Keys{named(Name::Backspace, false, true)}, "see docs/", 9},
        {"Alt-D", typed("see docs/a.txt") + Keys{home, alt('d')}, " docs/a.txt", 0},
        {"Ctrl-Delete", typed("one two") + Keys{home, named(Name::Delete, true, false)}, " two", 0},
        {"Ctrl-T at the end swaps the last two", typed("abc") + Keys{ctrl('t')}, "acb", 3},
        {"Ctrl-T inside swaps around the cursor and moves on",
         typed("abcd") + Keys{left, left, ctrl('t')}, "acbd", 3},
        {"Ctrl-T swaps clusters", typed("x" + accented) + Keys{ctrl('t')},
         "xe\xCC\x81"
         "a",
         3},
        {"Alt-U", typed("one two") + Keys{home, alt('u')}, "ONE two", 3},
        {"Alt-L", typed("ONE TWO") + Keys{home, alt('l'), alt('l')}, "one two", 7},
        {"Alt-C from before a word", typed("one tWO") + Keys{home, alt('f'), alt('c')}, "one Two",
         7},
        {"Alt-U past the last word moves to the end",
         typed("one  ") + Keys{home, alt('f'), alt('u')}, "one  ", 5},
        {"Alt-U by Unicode's case mappings", typed("\xC3\xA9mile") + Keys{home, alt('u')},
         "\xC3\x89MILE", 5},
        {"Alt-C capitalises", typed("\xC3\x89LAN") + Keys{home, alt('c')}, "\xC3\x89lan", 4},
        {"Ctrl-_ undoes a case change", typed("abc") + Keys{home, alt('u'), ctrl('_')}, "abc", 0},
        {"Ctrl-_ undoes a run of typing whole", typed("abc def") + Keys{ctrl('_')}, "", 0},
        {"Ctrl-_ undoes the last change", typed("abc") + Keys{left} + typed("X") + Keys{ctrl('_')},
         "abc", 2},
        {"Ctrl-_ undoes a kill", typed("one two") + Keys{ctrl('w'), ctrl('_')}, "one two", 7},
        {"keys the editor does not handle are ignored",
         typed("ab") + Keys{named(Name::Unknown), ctrl('q'), ctrl('@'), alt('z')} + typed("c"),
         "abc", 3},
        {"a control character never enters the line",
         typed("a\x1b\x07\x7f"
               "b"),
         "ab", 2},
        {"a pasted Tab is in the line, shown as ^I", typed("a") + pasted("\t") + typed("b"), "a\tb",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new terminal and editor for each row, so that no kill, undo step or recalled line
        // reaches the next one.
        ScriptedTerminal screen(40, 10);
        TerminalLineEditor fresh(screen);
        // Enter is read after the row's keys, so the moment kept at that read shows the line and
        // cursor as those keys left them.
        screen.add(c.keys + Keys{enter});
        EXPECT_EQ(fresh.readLine("> ", PromptKind::ChatLine).value_or("<none>"), c.line);
        // Stops here if no key was read, since back() on an empty list is undefined.
        ASSERT_FALSE(screen.moments.empty());
        const ScriptedTerminal::Moment& atEnd = screen.moments.back();
        EXPECT_EQ(atEnd.cursorRow, 0U);
        // The prompt takes the first two columns. For "Left then typing" the X stands after the a,
        // so the cursor is at 2 in the line and at 4 on the screen.
        EXPECT_EQ(atEnd.cursorColumn, 2 + c.column);
        EXPECT_EQ(screen.screen.faults(), std::vector<std::string>{});
    }
}

TEST_F(Editor, TheLineDrawnKeepsCombiningMarksAndShowsAPastedTab) {
    // The two Left keys pass over the x and then over the Tab as one step, though it is shown as
    // two characters. That leaves the cursor on the ^ at 2 + 4 = 6, the combining mark taking no
    // column.
    terminal.add(typed("caf") + typed("e\xCC\x81") + pasted("\t") + typed("x") + Keys{left, left});
    EXPECT_EQ(readLine(), "cafe\xCC\x81\tx");
    EXPECT_EQ(screenAtEnd().rows[0], "> cafe\xCC\x81^Ix");
    EXPECT_EQ(screenAtEnd().cursorColumn, 6U);
}

TEST_F(Editor, KillsInARowJoinAndAnyOtherKeyStartsANewOne) {
    // The yank shows what the last kill holds. Ctrl-U and Ctrl-K from the middle of "one two" give
    // it back in its own order, so text killed backwards goes before the kill and text killed
    // forwards after it. In the Alt-Y case the kills are "cc" and then "bb": Ctrl-Y gives "bb",
    // and the three Alt-Y give "cc", "bb" and "cc" again.
    const struct {
        const char* what;
        Keys keys;
        std::string line;
    } cases[] = {
        {"Ctrl-W twice, then Ctrl-Y", typed("a b c") + Keys{ctrl('w'), ctrl('w'), ctrl('y')},
         "a b c"},
        {"Alt-D twice, then Ctrl-Y",
         typed("one two three") + Keys{home, alt('d'), alt('d'), ctrl('y')}, "one two three"},
        {"Ctrl-U then Ctrl-K join around the cursor",
         typed("one two") + Keys{alt('b'), ctrl('u'), ctrl('k'), ctrl('y')}, "one two"},
        {"a move between starts a new kill",
         typed("aa bb") + Keys{ctrl('w'), left, right, ctrl('w'), ctrl('y')}, "aa "},
        {"an empty kill starts a new one",
         typed("xyz") + Keys{ctrl('u')} + typed("foo bar") + Keys{ctrl('k'), ctrl('w'), ctrl('y')},
         "foo bar"},
        {"Alt-Y goes back through earlier kills, and round",
         typed("aa bb cc") +
             Keys{ctrl('w'), backspace, ctrl('w'), ctrl('y'), alt('y'), alt('y'), alt('y')},
         "aa cc"},
        {"Alt-Y not after a yank rings and does nothing",
         typed("aa bb") + Keys{ctrl('w'), alt('y')}, "aa "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTerminal screen(40, 10);
        TerminalLineEditor fresh(screen);
        // No Enter is added: the script runs out, and the closed input returns the line as it
        // stands.
        screen.add(c.keys);
        EXPECT_EQ(fresh.readLine("> ", PromptKind::ChatLine).value_or("<none>"), c.line);
    }
}

TEST_F(Editor, KillsAreKeptFromLineToLine) {
    // Both lines are in the script from the start. The first is empty after its kill, and the
    // second can hold "hello" only if the editor kept the kill past Enter.
    terminal.add(typed("hello") + Keys{ctrl('u'), enter, ctrl('y'), enter});
    EXPECT_EQ(readLine(), "");
    EXPECT_EQ(readLine(), "hello");
}

TEST_F(Editor, TheBellRingsWhereAKeyCanDoNothing) {
    const struct {
        const char* what;
        Keys keys;
    } cases[] = {
        {"Ctrl-T at the start", typed("ab") + Keys{home, ctrl('t')}},
        {"Ctrl-T with one character", typed("a") + Keys{ctrl('t')}},
        {"Ctrl-Y with nothing killed", Keys{ctrl('y')}},
        {"Alt-Y not after Ctrl-Y", typed("a") + Keys{alt('y')}},
        {"Ctrl-_ with nothing to undo", Keys{ctrl('_')}},
        {"Up with nothing to recall", Keys{up}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTerminal screen(40, 10);
        TerminalLineEditor fresh(screen);
        screen.add(c.keys + Keys{enter});
        const std::string line = fresh.readLine("> ", PromptKind::ChatLine).value_or("<none>");
        // Exactly one ring: none would hide the failed key from the user, and a second would mean
        // that Enter or the typing rang as well.
        EXPECT_EQ(screen.screen.bells(), 1U);
        // The model drops blanks at the end of a row, so the prompt "> " with no text after it
        // reads as ">".
        EXPECT_EQ(screen.screen.row(0), line.empty() ? ">" : "> " + line);
    }
}

TEST_F(Editor, EnterReturnsTheLineAndGoesBelowItsLastRow) {
    // Home puts the cursor before the text, so this also shows that Enter returns the whole line
    // and not just the part up to the cursor.
    terminal.add(typed("hello") + Keys{home, enter});
    EXPECT_EQ(readLine(), "hello");
    EXPECT_EQ(terminal.screen.row(0), "> hello");
    EXPECT_EQ(terminal.screen.cursorRow(), 1U);
    EXPECT_EQ(terminal.screen.cursorColumn(), 0U);
}

TEST_F(Editor, CtrlDAtAnEmptyLineEndsTheInputShowingOnlyTheLineEnd) {
    // The keys after Ctrl-D would give a line if the editor read on, so an ended input here shows
    // that it stopped at Ctrl-D.
    terminal.add(Keys{ctrl('d')} + typed("next") + Keys{enter});
    EXPECT_EQ(readLine(), std::nullopt);
    EXPECT_EQ(terminal.screen.row(0), ">");
    EXPECT_EQ(terminal.screen.cursorRow(), 1U);
    EXPECT_EQ(terminal.screen.cursorColumn(), 0U);
    // The line's mode must be given back when the input ends, not just when a line is returned.
    EXPECT_EQ(terminal.linesEnded, 1U);
}

// A Windows console's end of input, which a terminal never hands over as a
// key; inside a line it changes nothing.
TEST_F(Editor, CtrlZAtAnEmptyLineEndsTheInputAsCtrlDDoes) {
    terminal.add(typed("ab") + Keys{left, ctrl('z'), enter});
    EXPECT_EQ(readLine(), "ab");
    terminal.add(Keys{ctrl('z')} + typed("next") + Keys{enter});
    EXPECT_EQ(readLine(), std::nullopt);
    // The second prompt is on row 1 because the first line was entered on row 0.
    EXPECT_EQ(terminal.screen.row(1), ">");
}

TEST_F(Editor, APromptsEarlierLinesAreWrittenOnceAndAContinuedProgramDrawsTheLineAgain) {
    terminal.add(typed("abc") + Keys{left});
    // The text starts with a line end because the cursor was left inside "> abc". The shell's two
    // lines then take rows 2 and 3, and the editor has to start afresh on row 4 instead of moving
    // back up to the row it drew before.
    terminal.continueAfter("\n[1]+  Stopped\n$ fg\n");
    terminal.add(typed("d") + Keys{enter});
    // The d goes in before the c, so the cursor's place in the line outlives the stop. "Choose:"
    // appears once in the rows: drawing again repeats just the last line of the prompt.
    EXPECT_EQ(editor.readLine("Choose:\n> ", PromptKind::ChatLine), "abdc");
    EXPECT_EQ(terminal.screen.allRows(),
              (std::vector<std::string>{"Choose:", "> abc", "[1]+  Stopped", "$ fg", "> abdc", "",
                                        "", "", "", ""}));
}

TEST_F(Editor, AClosedInputGivesTheTextTypedAsALastLineThenTheEnd) {
    terminal.add(typed("last words"));
    EXPECT_EQ(readLine(), "last words");
    EXPECT_EQ(readLine(), std::nullopt);
    // The second read returns the end without beginning another line, so the count stays at the
    // one line of the first read.
    EXPECT_EQ(terminal.linesBegun, 1U);
}

TEST_F(Editor, APasteIsTextAndItsLineEndsEndLines) {
    // The file-name prompt is used because a typed Tab completes there, while this Tab must go
    // into the line. The first pasted line end stops the first read and leaves "three" for the
    // next one.
    terminal.add(pasted("one\ttwo\nthree\n"));
    EXPECT_EQ(readLine(PromptKind::FileName), "one\ttwo");
    EXPECT_EQ(readLine(PromptKind::FileName), "three");
    EXPECT_EQ(terminal.screen.row(0), "> one^Itwo");
    EXPECT_EQ(terminal.screen.row(1), "> three");
}

TEST_F(Editor, WithoutItsModeTheTerminalsOwnLineIsRead) {
    terminal.refusesEditing = true;
    terminal.add(typed("plain") + Keys{enter});
    EXPECT_EQ(readLine(), "plain");
    // Only the prompt is written: without its mode the editor sends no move or erase. TearDown
    // then finds no line begun and none ended, so a refused beginLine must not be paired with an
    // endLine.
    EXPECT_EQ(terminal.output, "> ");
    EXPECT_EQ(readLine(), std::nullopt);
}

TEST(Recall, KeepsEachEnteredLineOncePerKindOfPrompt) {
    // Five lines are entered but three are kept: "first", "second" and "third". The empty line and
    // the repeated one are left out.
    const std::vector<std::string> chat = {"first", "", "second", "second", "third"};
    // In the case of the line entered again, two Ups reach "second", and entering it puts it after
    // "third". Up and Enter then enter "second" once more, which adds nothing, so two further Ups
    // pass it and stop at "third".
    const struct {
        const char* what;
        Keys keys;
        PromptKind kind;
        std::string line;
    } cases[] = {
        {"Up", {up}, PromptKind::ChatLine, "third"},
        {"Up twice: the same line was kept once", {up, up}, PromptKind::ChatLine, "second"},
        {"no empty line kept", {up, up, up}, PromptKind::ChatLine, "first"},
        {"Up past the first stays there", {up, up, up, up}, PromptKind::ChatLine, "first"},
        {"Ctrl-P and Ctrl-N", {ctrl('p'), ctrl('p'), ctrl('n')}, PromptKind::ChatLine, "third"},
        {"Down gives back the line typed", typed("draft") + Keys{up, up, down, down},
         PromptKind::ChatLine, "draft"},
        {"a recalled line entered is kept again, once", Keys{up, up, enter, up, enter, up, up},
         PromptKind::ChatLine, "third"},
        {"the file-name prompt recalls its own", {up}, PromptKind::FileName, "second"},
        {"other prompts recall nothing", {up}, PromptKind::Name, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last line read is the one checked.
        ScriptedTerminal terminal(40, 10);
        TerminalLineEditor editor(terminal);
        for (const std::string& line : chat) {
            terminal.add(typed(line) + Keys{enter});
            editor.readLine("> ", PromptKind::ChatLine);
        }
        // Entered at the other prompt after the chat lines. Were the lists shared, the first Up at
        // the chat prompt would give "second" and not "third".
        terminal.add(typed("second") + Keys{enter});
        editor.readLine("> ", PromptKind::FileName);
        terminal.add(c.keys + Keys{enter});
        std::optional<std::string> line;
        // A row may hold several Enters, and each ends one read, so reading goes on until the
        // script is used up. Only the last result is compared.
        while (terminal.keysLeft() > 0) {
            line = editor.readLine("> ", c.kind);
        }
        EXPECT_EQ(line.value_or("<none>"), c.line);
    }
}

TEST_F(Editor, ChatLinesKeptAreTheLastHundred) {
    // The numbers 0 to 104 are entered. A hundred are kept, so the oldest left is 5.
    for (int number = 0; number < 105; ++number) {
        terminal.add(typed(std::to_string(number)) + Keys{enter});
        readLine();
    }
    // The hundredth Up reaches "5", and the one after it has nowhere to go: it stays on that line
    // and rings the bell once.
    Keys ups(101, up);
    terminal.add(ups + Keys{enter});
    EXPECT_EQ(readLine(), "5");
    EXPECT_EQ(terminal.screen.bells(), 1U);
}

TEST(Search, CtrlRFindsEarlierLines) {
    // Oldest first, and searched from the newest back: "plum" finds "plum tart" first and "plum
    // jam" on the next Ctrl-R.
    const std::vector<std::string> earlier = {"plum jam", "apple pie", "plum tart", "cherry"};
    // The search leaves the cursor at the start of the match, which is why Ctrl-K after finding
    // "apple" empties the line. Ctrl-G gives back the cursor as well as the text: it stood before
    // the e of "mine", so the "!" lands there. Up and Down go on from the place of the line found,
    // not from the newest.
    const struct {
        const char* what;
        Keys keys;
        std::string line;
    } cases[] = {
        {"Enter takes the line found", Keys{ctrl('r')} + typed("plum"), "plum tart"},
        {"Ctrl-R again: an earlier match", Keys{ctrl('r')} + typed("plum") + Keys{ctrl('r')},
         "plum jam"},
        {"a move ends the search on the line found",
         Keys{ctrl('r')} + typed("plum") + Keys{ctrl('r'), left, ctrl('e')} + typed("?"),
         "plum jam?"},
        {"an edit ends it too", Keys{ctrl('r')} + typed("apple") + Keys{ctrl('k')}, ""},
        {"Backspace edits the text searched",
         Keys{ctrl('r')} + typed("pie") + Keys{backspace, backspace, backspace} + typed("ch"),
         "cherry"},
        {"Ctrl-G gives back the line as it was",
         typed("mine") + Keys{left, ctrl('r')} + typed("apple") + Keys{ctrl('g')} + typed("!"),
         "min!e"},
        {"no match keeps the line", Keys{ctrl('r')} + typed("zzz"), ""},
        {"Ctrl-R twice searches for the text of the last search again",
         Keys{ctrl('r')} + typed("apple") + Keys{ctrl('g'), ctrl('r'), ctrl('r')}, "apple pie"},
        {"Up after it recalls the line before the one found",
         Keys{ctrl('r')} + typed("apple") + Keys{up}, "plum jam"},
        {"Down after it, the line after the one found",
         Keys{ctrl('r')} + typed("apple") + Keys{down}, "plum tart"},
        {"and Down from the newest, the line being typed",
         typed("mine") + Keys{ctrl('r')} + typed("cherry") + Keys{down}, "mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(afterLines(earlier, c.keys), c.line);
    }
    // This kind of prompt keeps no lines, so the search finds nothing, and the text searched for
    // must not end up in the line either.
    EXPECT_EQ(afterLines({"apple"}, Keys{ctrl('r')} + typed("apple"), PromptKind::Name), "");
}

TEST_F(Editor, CtrlRShowsWhatItSearchesAndWhereItFoundIt) {
    terminal.add(typed("plum jam") + Keys{enter, ctrl('r')} + typed("ja"));
    terminal.resizeTo(50, 10);  // drawn again, still searching
    terminal.add(typed("m"));
    readLine();
    readLine();
    EXPECT_EQ(terminal.moments.back().rows[1], "(reverse-i-search)`jam': plum jam");
    // The text up to and including the blank after the colon takes 25 columns, and "plum " takes 5
    // more, so the cursor stands on the j where the match begins.
    EXPECT_EQ(terminal.moments.back().cursorColumn, 30U);
}

// Tab at the file-name prompt, over a real folder.
class TabCompletion : public Editor {
  protected:
    TabCompletion() : Editor(40, 10) {}
    void SetUp() override {
        // The scratch folder is already the working directory here, as members are constructed
        // before SetUp runs, so these plain names are made inside it.
        std::filesystem::create_directory("docs");
        for (const char* file : {"notes.txt", "notes2.txt", "nova.txt", "report.txt"}) {
            ScratchDir::write(file, "");
        }
    }
    // Makes a file, or says that this file system (or the platform's
    // conversion of UTF-8 to its names) takes no such name.
    static bool made(const std::string& name) {
        try {
            // A stream that cannot open the file does not throw by default, so the check on the
            // next line decides. The catch takes a name that the path conversion refuses.
            std::ofstream(testing::utf8Path(name)).put('\n');
            return std::filesystem::exists(testing::utf8Path(name));
        } catch (const std::exception&) {
            return false;
        }
    }
    std::string completed(const Keys& keys) {
        terminal.add(keys + Keys{enter});
        return readLine(PromptKind::FileName).value_or("<none>");
    }

    ScratchDir scratch;
};

TEST_F(TabCompletion, CompletesFromTheTextBeforeTheCursor) {
    // Names are completed without their .txt, so "rep" becomes "report". "not" stops at "notes",
    // as far as notes and notes2 agree. The bell rings where the Tab adds nothing, and stays
    // silent where it adds even a part.
    const struct {
        const char* what;
        Keys keys;
        std::string line;
        std::size_t bells;
    } cases[] = {
        {"one match, whole", typed("rep") + Keys{tab}, "report", 0},
        {"a folder, with its slash", typed("d") + Keys{tab}, "docs/", 0},
        {"the text after the cursor stays",
         typed("rep tail") + Keys{home, right, right, right, tab}, "report tail", 0},
        {"several, as far as they agree", typed("not") + Keys{tab}, "notes", 0},
        {"nothing more to complete rings", typed("report") + Keys{tab}, "report", 1},
        {"nothing matches rings", typed("zz") + Keys{tab}, "zz", 1},
        {"Ctrl-_ undoes a completion", typed("rep") + Keys{tab, ctrl('_')}, "rep", 0},
        {"a pasted Tab is text, never a completion", typed("rep") + pasted("\t"), "rep\t", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTerminal screen(40, 10);
        TerminalLineEditor fresh(screen);
        screen.add(c.keys + Keys{enter});
        EXPECT_EQ(fresh.readLine("> ", PromptKind::FileName), c.line);
        EXPECT_EQ(screen.screen.bells(), c.bells);
        EXPECT_EQ(screen.screen.faults(), std::vector<std::string>{});
    }
}

TEST_F(TabCompletion, AtOtherPromptsTabInsertsNothing) {
    // report.txt would match, and a second Tab would list at the file-name prompt, so the
    // unchanged line and the empty row below it show that neither happens here.
    terminal.add(typed("rep") + Keys{tab, tab, enter});
    EXPECT_EQ(readLine(PromptKind::ChatLine), "rep");
    EXPECT_EQ(terminal.screen.row(1), "");
}

TEST_F(TabCompletion, ASecondTabListsTheMatchesThenDrawsTheLineAgain) {
    EXPECT_EQ(completed(typed("not") + Keys{tab, tab} + typed("2")), "notes2");
    const auto& atEnd = terminal.moments.back();
    EXPECT_EQ(atEnd.rows[0], "> notes");
    // Each name is padded to the longest one plus two blanks: notes2 has 6 letters, so the second
    // column starts at 8 and "notes" is followed by three blanks.
    EXPECT_EQ(atEnd.rows[1], "notes   notes2");
    // The listing stays on the screen and the line goes on below it. The 2 was typed after the
    // listing, so it is on the new row and not on row 0.
    EXPECT_EQ(atEnd.rows[2], "> notes2");
    EXPECT_EQ(atEnd.cursorRow, 2U);
    EXPECT_EQ(atEnd.cursorColumn, 8U);
}

TEST_F(TabCompletion, OneTabThatCompletesNothingRingsAndDoesNotList) {
    // "no" is as far as notes, notes2 and nova agree.
    EXPECT_EQ(completed(typed("no") + Keys{tab}), "no");
    // Checked before the second read, whose first Tab completes nothing either and would ring
    // again.
    EXPECT_EQ(terminal.screen.bells(), 1U);
    EXPECT_EQ(terminal.moments.back().rows[1], "");
    // A second lists them.
    EXPECT_EQ(completed(typed("no") + Keys{tab, tab}), "no");
    // The first read took row 0, so this prompt is on row 1, its listing on row 2 and the line
    // drawn again on row 3.
    EXPECT_EQ(terminal.moments.back().rows[2], "notes   notes2  nova");
    EXPECT_EQ(terminal.moments.back().rows[3], "> no");
}

TEST_F(TabCompletion, ANameHoldingAControlCharacterIsNotOfferedAndABadByteIsListedAsAMark) {
    // All three names are needed for the expected listing, so a file system that refuses one of
    // them skips the case.
    if (!made("new\nline.txt") ||
        !made("h\x9B"
              "i.txt") ||
        !made("hj.txt")) {
        GTEST_SKIP() << "this file system takes no such name";
    }
    // The name with the line end is the one match for "ne", so a Tab that offered it would change
    // the line.
    EXPECT_EQ(completed(typed("ne") + Keys{tab}), "ne");
    EXPECT_EQ(completed(typed("h") + Keys{tab, tab}), "h");
    // The names agree no further than the "h" typed, so the second Tab lists them. The byte that
    // is no UTF-8 takes one column as a question mark; the longest name is thus 3 wide and the
    // second column starts at 5.
    EXPECT_EQ(terminal.moments.back().rows[2], "hj   h?i");
}

// A listing taller than the screen asks first.
class ListingQuestion : public TabCompletion {
  protected:
    // Replaces the base's SetUp without calling it, so the folder holds these six files and
    // nothing else. Each name is 27 columns wide without .txt, which allows one to a row on 40
    // columns: six rows, more than the five of the screen.
    void SetUp() override {
        for (int number = 0; number < 6; ++number) {
            ScratchDir::write("a-rather-long-name-number-" + std::to_string(number) + ".txt", "");
        }
    }
    // The screen's rows, that of the answer's key first.
    std::vector<std::string> answered(const Key& answer) {
        ScriptedTerminal screen(40, 5);
        TerminalLineEditor fresh(screen);
        // The first Tab completes to the part the names share, the second asks the question, the
        // answer is read by the question, and Enter ends the line.
        screen.add(typed("a") + Keys{tab, tab, answer, enter});
        EXPECT_EQ(fresh.readLine("> ", PromptKind::FileName), "a-rather-long-name-number-");
        EXPECT_EQ(screen.screen.faults(), std::vector<std::string>{});
        // The answer and Enter must both be used up: a key left over would mean that the line
        // ended too early.
        EXPECT_EQ(screen.keysLeft(), 0U);
        return screen.moments.back().rows;
    }
};

TEST_F(ListingQuestion, YListsAndAnyOtherKeyGoesBackToTheLine) {
    const std::string line = "> a-rather-long-name-number-";
    const std::string question = "Display all 6 possibilities? (y or n)";
    for (const Key& yes : {typed("y").front(), typed("Y").front()}) {
        // Six names and the line need seven rows, so the five of the screen show the last four
        // names and the line.
        EXPECT_EQ(answered(yes),
                  (std::vector<std::string>{
                      "a-rather-long-name-number-2", "a-rather-long-name-number-3",
                      "a-rather-long-name-number-4", "a-rather-long-name-number-5", line}));
    }
    for (const Key& other : {typed("n").front(), typed("x").front(), named(Name::Unknown),
                             named(Name::Up), ctrl('c')}) {
        // No listing is made: the line, the question and the line drawn again are followed by two
        // blank rows. Up and Ctrl-C are answers here too and must not act on the line.
        EXPECT_EQ(answered(other), (std::vector<std::string>{line, question, line, "", ""}));
    }
}

TEST_F(ListingQuestion, MoreThanAHundredMatchesAskWhateverTheScreen) {
    // Makes m0 to m100, which is 101 names. They would fit easily on the 200 by 200 screen below,
    // so it is their number that brings the question.
    for (int number = 0; number < 101; ++number) {
        ScratchDir::write(std::string("m").append(std::to_string(number)).append(".txt"), "");
    }
    ScriptedTerminal screen(200, 200);
    TerminalLineEditor fresh(screen);
    screen.add(typed("m") + Keys{tab, tab} + typed("n") + Keys{enter});
    EXPECT_EQ(fresh.readLine("> ", PromptKind::FileName), "m");
    EXPECT_EQ(screen.screen.row(1), "Display all 101 possibilities? (y or n)");
    EXPECT_EQ(screen.screen.row(2), "> m");
}

// A line longer than the screen is wide, edited at several sizes.
class WrappedLine : public Editor {
  protected:
    WrappedLine() : Editor(10, 6) {}
};

TEST_F(WrappedLine, TheLineWrapsOverRowsAndTheCursorFollowsIt) {
    // The prompt's 2 columns and 21 letters make 23, which fill two rows of ten and leave three
    // letters on the third. Left puts the cursor on the u, at column 2 of row 2.
    terminal.add(typed("abcdefghijklmnopqrstu") + Keys{left});
    EXPECT_EQ(readLine(), "abcdefghijklmnopqrstu");
    const auto& atEnd = terminal.moments.back();
    EXPECT_EQ(atEnd.rows[0], "> abcdefgh");
    EXPECT_EQ(atEnd.rows[1], "ijklmnopqr");
    EXPECT_EQ(atEnd.rows[2], "stu");
    EXPECT_EQ(atEnd.cursorRow, 2U);
    EXPECT_EQ(atEnd.cursorColumn, 2U);
}

TEST_F(WrappedLine, ALineFillingItsLastRowPutsTheCursorOnTheNextRow) {
    // The terminal waits after the last column; the cursor is shown below.
    terminal.add(typed("abcdefgh"));
    EXPECT_EQ(readLine(), "abcdefgh");
    // The prompt and eight letters are exactly ten columns, so the place for the next character is
    // the start of row 1.
    EXPECT_EQ(terminal.moments.back().cursorRow, 1U);
    EXPECT_EQ(terminal.moments.back().cursorColumn, 0U);
    EXPECT_EQ(terminal.moments.back().rows[1], "");
    // Enter then leaves no empty row.
    EXPECT_EQ(terminal.screen.cursorRow(), 1U);
}

TEST(BottomRow, ALineFillingTheScreensLastRowScrollsForTheCursor) {
    // At the bottom no move goes further down: the screen scrolls, by a line
    // end written where the terminal waits after the last column.
    ScriptedTerminal terminal(10, 2);
    TerminalLineEditor editor(terminal);
    terminal.add(typed("x") + Keys{enter} + typed("abcdefgh") + Keys{enter});
    editor.readLine("> ", PromptKind::ChatLine);
    EXPECT_EQ(editor.readLine("> ", PromptKind::ChatLine), "abcdefgh");
    const auto& atEnd = terminal.moments.back();
    // "> x" took row 0 and the full line row 1, so making room for the cursor pushed "> x" off the
    // top.
    EXPECT_EQ(atEnd.rows, (std::vector<std::string>{"> abcdefgh", ""}));
    EXPECT_EQ(atEnd.cursorRow, 1U);
    EXPECT_EQ(atEnd.cursorColumn, 0U);
    EXPECT_EQ(terminal.screen.faults(), std::vector<std::string>{});
}

TEST_F(WrappedLine, EditingInsideAWrappedLineRedrawsItsRows) {
    // XY goes in before the a, Right passes the a and Backspace deletes it, which leaves the
    // cursor after the Y at 2 + 2 = 4. The second row shrinks from "ghijkl" to "hijkl", so its old
    // last letter has to be erased.
    terminal.add(typed("abcdefghijkl") + Keys{home} + typed("XY") + Keys{right, backspace});
    EXPECT_EQ(readLine(), "XYbcdefghijkl");
    const auto& atEnd = terminal.moments.back();
    EXPECT_EQ(atEnd.rows[0], "> XYbcdefg");
    EXPECT_EQ(atEnd.rows[1], "hijkl");
    EXPECT_EQ(atEnd.cursorRow, 0U);
    EXPECT_EQ(atEnd.cursorColumn, 4U);
}

TEST_F(WrappedLine, AWideCharacterThatDoesNotFitGoesToTheNextRow) {
    // "> abcdefg" leaves one column: the wide character starts the next row.
    terminal.add(typed("abcdefg\xE6\x97\xA5z") + Keys{left, left});
    EXPECT_EQ(readLine(), "abcdefg\xE6\x97\xA5z");
    const auto& atEnd = terminal.moments.back();
    // The last column of this row is blank, as the wide character did not fit in it, and the model
    // drops that blank from the row's text.
    EXPECT_EQ(atEnd.rows[0], "> abcdefg");
    EXPECT_EQ(atEnd.rows[1], "\xE6\x97\xA5z");
    EXPECT_EQ(atEnd.cursorRow, 1U);
    EXPECT_EQ(atEnd.cursorColumn, 0U);
}

TEST_F(WrappedLine, ResizesToAnySizeRedrawTheLineIntact) {
    const std::string text =
        "the quick brown fox jumps over the lazy dog, \xE6\x97\xA5\xE6\x9C\xAC";
    // The two Left keys put the cursor before the first of the two wide characters, 45 columns
    // into the text, and it must still be there after the last resize.
    terminal.add(typed(text) + Keys{left, left});
    // Among them are one row, one column and both at once, where the line cannot be shown whole.
    // The last size is wide enough for the prompt and the text, which need 51 columns.
    const std::pair<std::size_t, std::size_t> sizes[] = {{20, 10}, {60, 3}, {1, 60}, {45, 1},
                                                         {1, 1},   {7, 2},  {80, 24}};
    for (const auto& [columns, rows] : sizes) {
        terminal.resizeTo(columns, rows);
        // Typing and deleting a character makes the editor edit and draw at each size, not just
        // answer the resize, and leaves the text as it was.
        terminal.add(typed("!") + Keys{backspace});
    }
    EXPECT_EQ(readLine(), text);
    // Drawn again at 80 columns: the whole line on the row with the cursor.
    const auto& atEnd = terminal.moments.back();
    // Found by the cursor's row, as draws at the smaller sizes may have left other rows on the
    // screen.
    EXPECT_EQ(atEnd.rows[atEnd.cursorRow], "> " + text);
    EXPECT_EQ(atEnd.cursorColumn, 2 + 45U);
}

TEST(SmallScreen, AtEachSizeTheLineIsDrawnAndTheCursorOnItsCluster) {
    const std::string text = "abcdef\xE6\x97\xA5gh";
    const struct {
        std::size_t columns;
        std::size_t rows;
        std::string shown;  // the screen's rows joined, where all of it fits
    } cases[] = {
        {20, 10, "> abcdef\xE6\x97\xA5gh"},
        {60, 3, "> abcdef\xE6\x97\xA5gh"},
        {45, 1, "> abcdef\xE6\x97\xA5gh"},
        {5, 4, "> abcdef\xE6\x97\xA5gh"},
        // One column: no room for a wide character, shown as '?' (the
        // row of the prompt's space is blank).
        {1, 60, ">abcdef?gh"},
        {1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        ScriptedTerminal terminal(c.columns, c.rows);
        TerminalLineEditor editor(terminal);
        // Six steps back from the end pass h, g, the wide character, f, e and d, so the cursor
        // stands on the d.
        terminal.add(typed(text) + Keys{left, left, left, left, left, left});
        EXPECT_EQ(editor.readLine("> ", PromptKind::ChatLine), text);
        EXPECT_EQ(terminal.screen.faults(), std::vector<std::string>{});
        if (c.shown.empty()) {
            continue;  // one row of one column: only that the editor went on
        }
        // On 5 columns the rows are "> abc", "def" with the wide character, and "gh", which join
        // to the full text again. The cursor is then on row 1, column 0.
        const auto& atEnd = terminal.moments.back();
        std::string shown;
        for (const std::string& row : atEnd.rows) {
            shown += row;
        }
        EXPECT_EQ(shown, c.shown);
        // The column can be used as a byte offset because the text before the d on its row is
        // plain ASCII at each of these sizes.
        EXPECT_EQ(atEnd.rows[atEnd.cursorRow].substr(atEnd.cursorColumn, 1), "d");
    }
}

// Each draw writes only what changed; after any edit anywhere in a long
// line the screen holds what one whole draw of the same line puts there.
TEST(LineDisplay, DrawingOnlyTheChangesLeavesTheScreenOfAWholeDraw) {
    // Chosen so that a change reaches its neighbours: a lone combining mark or a joiner may attach
    // to what stands before it, and wide pieces move the place where a row wraps.
    const std::string pieces[] = {
        "a",  " ",   "e\xCC\x81", "\xCC\x81", "\xE6\x97\xA5", "\xF0\x9F\x91\x8D", "\xE2\x80\x8D",
        "\t", "\xFF"};
    // A fixed seed gives the same edits on each run, so the edit number in a failure can be
    // reproduced.
    std::mt19937 random(7);
    // At two columns a piece, the 300 pieces below take fewer than 30 rows of 23 columns, which
    // leaves room for the inserts.
    ScriptedTerminal terminal(23, 60);
    LineDisplay display(terminal);
    std::string line;
    for (std::size_t count = 0; count < 300; ++count) {
        line += pieces[random() % std::size(pieces)];
    }
    for (int edit = 0; edit < 200; ++edit) {
        const std::size_t at = random() % (line.size() + 1);
        if (random() % 3 == 0) {
            // Works on bytes, so it may cut a character in two and leave bytes that are no UTF-8.
            // A position at the very end is allowed and erases nothing.
            line.erase(at, random() % 4);
        } else {
            line.insert(at, pieces[random() % std::size(pieces)]);
        }
        // May fall inside a character or a cluster, so both draws must settle on the same place
        // for such a cursor too.
        const std::size_t cursor = random() % (line.size() + 1);
        display.draw("> ", line, cursor);
        ScriptedTerminal whole(23, 60);
        // This display has drawn nothing before, so it has no earlier state to save work with and
        // writes the whole line: that is the reference.
        LineDisplay(whole).draw("> ", line, cursor);
        // Stops at the first difference, since later draws build on the same screen and would
        // differ as well.
        ASSERT_EQ(terminal.screen.allRows(), whole.screen.allRows()) << "edit " << edit;
        ASSERT_EQ(terminal.screen.cursorRow(), whole.screen.cursorRow());
        ASSERT_EQ(terminal.screen.cursorColumn(), whole.screen.cursorColumn());
    }
    EXPECT_EQ(terminal.screen.faults(), std::vector<std::string>{});
}

// Any bytes at any size: decoded and edited, nothing reaches the screen
// outside terminal.h's set and every line begun is ended, whatever the keys.
TEST(AnyInput, RandomBytesAtRandomSizesNeverBreakTheScreen) {
    const ScratchDir scratch;  // what Tab completes from
    // Given as UTF-8 so that Tab can also complete and list a name with a wide character.
    for (const char* file : {"one.txt", "other.txt", "\xE6\x97\xA5.txt"}) {
        ScratchDir::write(testing::utf8Path(file), "");
    }
    std::mt19937 random(20261230);  // the same bytes on every run
    // Ctrl-D and Ctrl-Z are left out, as either would end the input at an empty line and stop the
    // reading loop with keys left over. Alt-B is written "\033b" because a \x escape takes in hex
    // digits as far as they go, and the b would become part of it.
    const std::string pieces[] = {"a",
                                  "\xC3\xA9",
                                  "e\xCC\x81",
                                  "\xE6\x97\xA5",
                                  "\xF0\x9F\x91\x8D",
                                  "\x1b[D",
                                  "\x1b[C",
                                  "\x1b[H",
                                  "\x1b[F",
                                  "\x1b[3~",
                                  "\x1b[1;5D",
                                  "\033b",
                                  "\033y",
                                  "\033u",
                                  "\x7f",
                                  "\x01",
                                  "\x05",
                                  "\x0b",
                                  "\x14",
                                  "\x15",
                                  "\x17",
                                  "\x19",
                                  "\x1f",
                                  "\x12",
                                  "\x07",
                                  "\t",
                                  "\x1b[200~x\ty\x1b[201~",
                                  "\xFF",
                                  "\x1b[5~",
                                  " ",
                                  "\r"};
    ScriptedTerminal terminal(20, 5);
    TerminalLineEditor editor(terminal);
    KeyDecoder decoder;
    for (int step = 0; step < 3000; ++step) {
        const std::string& piece = pieces[random() % std::size(pieces)];
        decoder.feed(piece);
        decoder.flush();
        // The keys are taken out after each piece, so that a resize added below falls between the
        // keys of two pieces.
        while (decoder.hasKey()) {
            terminal.add(decoder.takeKey());
        }
        // Comes about once in 50 steps, so some 60 times in all. Adding 1 keeps the sizes at 1 to
        // 30 columns and 1 to 6 rows; the screen model takes no size of 0.
        if (random() % 50 == 0) {
            terminal.resizeTo(1 + random() % 30, 1 + random() % 6);
        }
    }
    const std::size_t keys = terminal.keysLeft();
    std::size_t lines = 0;
    // The prompts take turns, so random keys meet recall at the one and Tab completion at the
    // other. The loop ends when the script is used up and the editor reports the end; an editor
    // that kept reading would be stopped by the terminal's limit on reads.
    while (editor.readLine("> ", lines % 2 == 0 ? PromptKind::ChatLine : PromptKind::FileName)) {
        ++lines;
    }
    // Guards against a run that tests nothing. One piece in 31 is an Enter, about 97 in 3000
    // steps, so more than ten lines is a low bar even where a search or a question takes some of
    // them.
    EXPECT_GT(lines, 10U);
    EXPECT_LT(keys, 10000U);
    // The end must come from the closed input, with each scripted key read, and not from a line
    // that stopped early.
    EXPECT_EQ(terminal.keysLeft(), 0U);
    EXPECT_EQ(terminal.screen.faults(), std::vector<std::string>{});
    EXPECT_EQ(terminal.linesBegun, terminal.linesEnded);
}

}  // namespace
}  // namespace verantis
