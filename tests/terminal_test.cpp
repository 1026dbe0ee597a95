// The built program in a real terminal: a tmux server of the test's own, whose
// screen is read back after each step. Covers the editor's keys as a terminal
// sends them, recall and search, keys that are ignored, pastes, resizes,
// Ctrl-D, signals and Ctrl-Z, and where lines are read without an editor.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::ScratchDir;

constexpr auto patience = 30s;

class Terminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (tmux({"-V"}).rfind("tmux", 0) != 0) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }

    void TearDown() override {
        if (started) {
            tmux({"kill-server"});
        }
    }

    // Starts `shellCommand` in a pane 100 columns wide, in the scratch folder,
    // under C.UTF-8 whatever the caller's locale, unless `shellCommand`
    // chooses another.
    // The pane's shell is named: tmux would otherwise run $SHELL or, where
    // that is unset, the login shell, which for a system user such as nobody
    // is nologin, and the pane would close at once.
    void start(const std::string& shellCommand) {
        tmux({"start-server", ";", "set-option", "-g", "default-shell", "/bin/sh", ";",
              "new-session", "-d", "-x", "100", "-y", "50", "-c", scratch.path().string(),
              "unset LC_ALL LC_CTYPE; export LANG=C.UTF-8; " + shellCommand});
        started = true;
    }

    // `environment` is shell code run first, such as exports of the locale.
    void startProgram(const std::string& environment = "") {
        start(environment + "trap : INT; '" + ChildProcess::programPath() +
              "'; echo \"exit status $?\"; stty -a; sleep 120");
    }

    void keys(std::initializer_list<std::string> keyNames) {
        std::vector<std::string> args = {"send-keys", "-t", "0"};
        args.insert(args.end(), keyNames.begin(), keyNames.end());
        tmux(args);
    }

    // Types text as it is, with no key names.
    void type(const std::string& text) { tmux({"send-keys", "-t", "0", "-l", text}); }

    // Pastes `text` as a terminal pastes it, in the markers of bracketed
    // paste where the program asked for them; line ends are sent as Enter.
    void paste(const std::string& text) {
        tmux({"set-buffer", "-b", "pasted", text});
        tmux({"paste-buffer", "-p", "-d", "-b", "pasted", "-t", "0"});
    }

    void resize(int columns, int rows) {
        tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y",
              std::to_string(rows)});
    }

    std::string screen() { return tmux({"capture-pane", "-p", "-J", "-t", "0", "-S", "-200"}); }

    // Waits until the screen holds `text` `times` times (or more).
    bool waitFor(const std::string& text, int times = 1) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (occurrences(screen(), text) >= times) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    static int occurrences(const std::string& haystack, const std::string& text) {
        int count = 0;
        for (std::size_t at = haystack.find(text); at != std::string::npos;
             at = haystack.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }

    // Starts the program from an interactive `shell`, types "An" at the name
    // prompt and stops it with Ctrl-Z, back at the shell's prompt.
    void stopAtTheNamePrompt(const std::string& shell) {
        start("PS1='sh> ' exec " + shell);
        ASSERT_TRUE(waitFor("sh> ")) << screen();
        type("command '" + ChildProcess::programPath() + "'");
        keys({"Enter"});
        ASSERT_TRUE(waitFor("Enter your name: ")) << screen();
        type("An");
        keys({"C-z"});
        ASSERT_TRUE(waitFor("sh> ", 2)) << screen();
    }

    // Answers the name prompt as Ann and waits for the menu.
    void reachTheMenu() {
        ASSERT_TRUE(waitFor("Enter your name: ")) << screen();
        type("Ann");
        keys({"Enter"});
        ASSERT_TRUE(waitFor("Choose (1-6): ")) << screen();
    }

    // From the menu, to the prompt of the conversation's file name.
    void openFileNamePrompt() {
        keys({"4", "Enter"});
        ASSERT_TRUE(waitFor("Enter filename: ")) << screen();
    }

    void enterChatWithFriendlyBot() {
        reachTheMenu();
        keys({"1", "Enter"});
        ASSERT_TRUE(waitFor("Select (1-2): ")) << screen();
        keys({"1", "Enter"});
        ASSERT_TRUE(waitFor("You: ")) << screen();
    }

    // One chat line: typed, then keys ("pause" waits a moment), then typed
    // again, and what it must be saved as.
    struct LineCase {
        const char* what;
        std::string before;
        std::vector<std::string> keys;
        std::string after;
        std::string saved;
    };

    // Enters each case as a chat line, one after another, then saves the
    // conversation and compares each line saved.
    template <std::size_t count>
    void enterAndCompareSaved(const LineCase (&cases)[count]) {
        int replies = 0;
        for (const LineCase& c : cases) {
            SCOPED_TRACE(c.what);
            type(c.before);
            for (const std::string& key : c.keys) {
                if (key == "pause") {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                } else {
                    keys({key});
                }
            }
            type(c.after);
            keys({"Enter"});
            ASSERT_TRUE(waitFor("\nBot", ++replies)) << screen();
        }
        const std::vector<std::string> saved = savedUserLines();
        ASSERT_EQ(saved.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(saved[i], cases[i].saved) << cases[i].what;
        }
    }

    // Leaves the chat, saves the conversation as log.txt, exits, and returns
    // the lines the user typed, as saved.
    std::vector<std::string> savedUserLines() {
        type("quit");
        keys({"Enter"});
        EXPECT_TRUE(waitFor("Press Enter to continue...")) << screen();
        keys({"Enter", "4", "Enter"});
        EXPECT_TRUE(waitFor("Enter filename: ")) << screen();
        type("log");
        keys({"Enter"});
        EXPECT_TRUE(waitFor("Conversation saved to log.txt")) << screen();
        keys({"Enter", "6", "Enter"});
        EXPECT_TRUE(waitFor("exit status 0")) << screen();
        return userLinesIn("log.txt");
    }

    // The lines the user typed, as saved in the conversation file `name`.
    std::vector<std::string> userLinesIn(const std::string& name) {
        std::istringstream log(ScratchDir::read(scratch.path() / name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("You: ", 0) == 0) {
                lines.push_back(line.substr(5));
            }
        }
        return lines;
    }

    // The last stty -a on the screen lists the settings of a terminal in its
    // normal mode (it writes each, with a '-' in front where it is off).
    void expectSaneSettings() {
        const std::string shown = screen();
        const std::size_t listed = shown.rfind("speed ");
        ASSERT_NE(listed, std::string::npos) << shown;
        std::istringstream words(shown.substr(listed));
        std::vector<std::string> settings;
        for (std::string word; words >> word;) {
            settings.push_back(word);
        }
        for (const char* setting : {"icanon", "echo", "isig", "icrnl", "opost"}) {
            EXPECT_TRUE(std::find(settings.begin(), settings.end(), setting) != settings.end())
                << setting << " is off\n"
                << shown;
        }
    }

    ScratchDir scratch;

    std::string tmux(std::vector<std::string> args) {
        const std::string socket = (scratch.path() / "tmux.socket").string();
        ChildProcess::Options options;
        options.command = {"tmux", "-S", socket, "-f", "/dev/null"};
        options.command.insert(options.command.end(), args.begin(), args.end());
        options.ignoreWrapper = true;
        ChildProcess process(options);
        process.finish();
        return process.output();
    }

  private:
    bool started = false;
};

const std::string hello = "Bot: Hello Ann! Nice to meet you! ";

TEST_F(Terminal, EditedAndRecalledLinesAreWhatIsSavedWithNoEscapeByte) {
    startProgram();
    enterChatWithFriendlyBot();
    // Each line is typed with a slip, mended with one key, and finished; all
    // of them become "hello".
    const struct {
        const char* what;
        std::string before;
        const char* key;
        std::string after;
    } edits[] = {
        {"Left", "helo", "Left", "l"},
        {"Home", "ello", "Home", "h"},
        {"Backspace takes the whole two-byte \xC3\xA9", "hel\xC3\xA9", "BSpace", "lo"},
    };
    int replies = 0;
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        type(edit.before);
        keys({edit.key});
        type(edit.after);
        keys({"Enter"});
        ASSERT_TRUE(waitFor(hello, ++replies)) << screen();
    }
    // Up recalls the line before.
    keys({"Up", "Enter"});
    ASSERT_TRUE(waitFor(hello, ++replies)) << screen();
    type("quit");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Press Enter to continue...")) << screen();
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Choose (1-6): ", 2)) << screen();
    openFileNamePrompt();
    // File names have a list of their own: Up recalls no chat line here.
    keys({"Up"});
    type("log");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Conversation saved to log.txt")) << screen();
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Choose (1-6): ", 3)) << screen();
    keys({"6", "Enter"});
    ASSERT_TRUE(waitFor("exit status 0")) << screen();

    std::string expected;
    for (int i = 0; i < 4; ++i) {
        expected += "You: hello\n" + hello + "\n";
    }
    EXPECT_EQ(ScratchDir::read(scratch.path() / "log.txt"), expected);
}

// The editor reads UTF-8 also where the locale is C (ASCII) or none is set,
// so that Backspace takes a whole two-byte character (another encoding is
// read without an editor: Latin1Terminal below).
class TerminalLocale : public Terminal {
  protected:
    // Types "hel\xC3\xA9", Backspace, "o", Left, "l" as a chat line with
    // `environment` set; `lines` are the lines saved.
    void typeAndSave(const std::string& environment, std::vector<std::string>& lines) {
        startProgram(environment);
        ASSERT_NO_FATAL_FAILURE(enterChatWithFriendlyBot());
        type("hel\xC3\xA9");
        keys({"BSpace"});
        type("o");
        keys({"Left"});
        type("l");
        keys({"Enter"});
        ASSERT_TRUE(waitFor("\nBot")) << screen();
        lines = savedUserLines();
    }
};

TEST_F(TerminalLocale, CLocaleIsEditedAsUtf8) {
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(typeAndSave("export LC_ALL=C; ", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"hello"});
}

TEST_F(TerminalLocale, NoLocaleSetIsEditedAsUtf8) {
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(typeAndSave("unset LANG LC_ALL LC_CTYPE; ", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"hello"});
}

// As macOS names its character type: the encoding alone, over LANG's C.
TEST_F(TerminalLocale, AnEncodingNamedAloneIsEdited) {
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(typeAndSave("export LANG=C LC_CTYPE=UTF-8; ", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"hello"});
}

TEST_F(Terminal, CtrlDAtTheMenuEndsWithStatusZeroOnAFreshLine) {
    startProgram();
    reachTheMenu();
    keys({"C-d"});
    ASSERT_TRUE(waitFor("exit status 0")) << screen();
    // The line after the prompt begins with what the shell printed next.
    std::istringstream lines(screen());
    bool onItsOwnLine = false;
    for (std::string line; std::getline(lines, line);) {
        onItsOwnLine = onItsOwnLine || line == "exit status 0";
    }
    EXPECT_TRUE(onItsOwnLine) << screen();
    // Only the line end is written, as python3 and sqlite3 do.
    const std::string shown = screen();
    EXPECT_EQ(shown.substr(0, shown.find("exit status 0")).find("^D"), std::string::npos) << shown;
    EXPECT_EQ(scratch.listing(), "tmux.socket\n");
}

TEST_F(Terminal, KeysMoveByWordDeleteOrAreIgnoredAndNoSequenceIsTyped) {
    // A name that Tab would complete "ab" to, were it completing here.
    ScratchDir::write(scratch.path() / "abyss", "");
    startProgram();
    enterChatWithFriendlyBot();
    const std::string acute = "\xCC\x81";  // U+0301, combining
    const LineCase cases[] = {
        {"Ctrl-B and Ctrl-F", "ac", {"C-b", "C-b", "C-f"}, "b", "abc"},
        {"Alt-B and Alt-F", "ab cd", {"M-b", "M-b", "M-f"}, "X", "abX cd"},
        {"Ctrl-Left", "ab cd", {"C-Left"}, "X", "ab Xcd"},
        {"Alt-Left", "ab cd", {"M-Left"}, "X", "ab Xcd"},
        {"Ctrl-Right", "ab cd", {"Home", "C-Right"}, "Y", "abY cd"},
        {"Alt-Right", "ab cd", {"Home", "M-Right"}, "Y", "abY cd"},
        {"Ctrl-Delete", "ab cd ef", {"Home", "C-DC"}, "", " cd ef"},
        // Ctrl-W deletes to the white space, Alt-Backspace to punctuation.
        {"Ctrl-W over a quote", "I said don't", {"C-w"}, "", "I said "},
        {"Ctrl-W over a path", "see docs/a.txt", {"C-w"}, "", "see "},
        {"Alt-Backspace over a quote", "I said don't", {"M-BSpace"}, "", "I said don'"},
        {"Alt-Backspace over a path", "see docs/a.txt", {"M-BSpace"}, "", "see docs/"},
        {"Tab in a chat line", "ab", {"Tab"}, "c", "abc"},
        {"Ctrl-R finds an earlier line", "", {"C-r"}, "cd e", " cd ef"},
        {"ignored keys", "ab", {"IC", "PPage", "NPage", "C-Up", "C-Down"}, "c", "abc"},
        {"an unknown sequence", "ab\033[99;7X", {}, "c", "abc"},
        // Escape alone, then a pause: no Alt for the key after it.
        {"a lone Escape", "ab", {"Escape", "pause"}, "c", "abc"},
        {"Ctrl-D in a line", "qq", {"C-a", "C-d"}, "", "q"},
        {"Ctrl-H", "abx", {"C-h"}, "c", "abc"},
        {"Ctrl-T at the end", "acb", {"C-t"}, "", "abc"},
        {"Ctrl-_ undoes a kill", "ab", {"C-w", "C-_"}, "c", "abc"},
        {"Alt-U", "ab cd", {"M-b", "M-u"}, "", "ab CD"},
        // Two kills apart: Ctrl-Y brings the last, Alt-Y the one before.
        {"Alt-Y", "aa bb", {"C-w", "BSpace", "C-w", "C-y", "M-y"}, "", "bb"},
        {"Delete", "ab", {"Left", "DC"}, "", "a"},
        {"combining accents",
         "cafe" + acute + " cre\xCC\x80me",
         {},
         "",
         "cafe" + acute + " cre\xCC\x80me"},
        // A letter with its accent is one character.
        {"Backspace over a combining accent", "cafe" + acute, {"BSpace"}, "!", "caf!"},
        {"Left over a combining accent",
         "cafe" + acute + "s",
         {"Left", "Left"},
         "x",
         "cafxe" + acute + "s"},
    };
    enterAndCompareSaved(cases);
}

// Kills in a row are one kill, which Ctrl-Y brings back whole: a kill of what
// was before the cursor joins in front, one of what was after it behind. Any
// other key starts a new one.
TEST_F(Terminal, KillsInARowJoinAndCtrlYYanksThemWhole) {
    startProgram();
    enterChatWithFriendlyBot();
    const struct {
        const char* what;
        std::string before;
        std::vector<std::string> keys;
        std::string saved;
    } cases[] = {
        {"Ctrl-W twice", "a b c", {"C-w", "C-w", "C-y"}, "a b c"},
        {"Alt-Backspace, then Ctrl-W",
         "x see docs/a.txt",
         {"M-BSpace", "C-w", "C-y"},
         "x see docs/a.txt"},
        {"Ctrl-K, then Ctrl-U", "abcdef", {"Left", "Left", "Left", "C-k", "C-u", "C-y"}, "abcdef"},
        {"Alt-D twice", "one two three", {"Home", "M-d", "M-d", "C-y"}, "one two three"},
        {"Ctrl-Delete twice", "ab cd ef", {"Home", "C-DC", "C-DC", "End", "C-y"}, " efab cd"},
        {"yanked twice", "ab cd", {"C-w", "C-y", "C-y"}, "ab cdcd"},
        // A letter or a move between two kills starts a new kill.
        {"a letter between", "a b c", {"C-w", "x", "C-w", "C-y"}, "a b x"},
        {"a move between", "ab cd", {"C-w", "Left", "C-w", "End", "C-y"}, " ab"},
    };
    int replies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        type(c.before);
        for (const std::string& key : c.keys) {
            if (key.size() == 1) {
                type(key);
            } else {
                keys({key});
            }
        }
        keys({"Enter"});
        ASSERT_TRUE(waitFor("\nBot", ++replies)) << screen();
    }
    const std::vector<std::string> saved = savedUserLines();
    ASSERT_EQ(saved.size(), std::size(cases));
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i], cases[i].saved) << cases[i].what;
    }
}

// Tab completes only at the file name prompt; Ctrl-W deletes to the white
// space at every prompt.
TEST_F(Terminal, TabCompletesFileNamesAndCtrlWDeletesToWhiteSpaceAtThePrompts) {
    std::filesystem::create_directories(scratch.path() / "docs");
    std::filesystem::create_directories(scratch.path() / "drafts");
    ScratchDir::write(scratch.path() / "docs" / "minutes.txt", "");
    startProgram();
    reachTheMenu();
    // At the menu Tab lists nothing; Ctrl-W goes back to the white space, so
    // that no "7/" is left.
    keys({"Tab", "Tab"});
    type("7/3");
    keys({"C-w"});
    type("3");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Total messages: 0")) << screen();
    EXPECT_EQ(screen().find("drafts/"), std::string::npos) << screen();
    keys({"Enter", "4", "Enter"});
    ASSERT_TRUE(waitFor("Enter filename: ")) << screen();
    type("x do/c");
    keys({"C-w", "C-w"});
    // Two folders begin with d: the second Tab lists them.
    type("d");
    keys({"Tab", "Tab"});
    ASSERT_TRUE(waitFor("docs/    drafts/")) << screen();
    // One folder begins with do, and it holds one name.
    type("o");
    keys({"Tab", "Tab", "Enter"});
    ASSERT_TRUE(waitFor("Conversation saved to docs/minutes.txt")) << screen();
    keys({"Enter", "6", "Enter"});
    ASSERT_TRUE(waitFor("exit status 0")) << screen();
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "docs" / "minutes.txt"));
}

// Names are offered as they are typed at the file name prompt: without the
// .txt that the save adds, so that the save writes over the file completed.
TEST_F(Terminal, TabOffersTextFilesByTheNameTypedAndTheSaveWritesOverThem) {
    std::filesystem::create_directories(scratch.path() / "logs");
    for (const char* file :
         {"notes.txt", "notes2.txt", "report.csv", "logs/day1.txt", ".notes.txt.new.tmp"}) {
        ScratchDir::write(scratch.path() / file, "");
    }
    startProgram();
    reachTheMenu();
    const struct {
        const char* what;
        std::vector<std::string> keys;
        const char* saved;
    } saves[] = {
        {"one match", {"notes2", "Tab"}, "notes2.txt"},
        {"a folder and a file in it", {"logs/d", "Tab"}, "logs/day1.txt"},
        // The first Tab completes as far as the names agree, the second
        // lists them.
        {"two matches", {"no", "Tab", "Tab"}, "notes.txt"},
        {"a file of another ending is not offered", {"rep", "Tab", "ort"}, "report.txt"},
    };
    int prompts = 0;
    for (const auto& save : saves) {
        SCOPED_TRACE(save.what);
        ASSERT_TRUE(waitFor("Choose (1-6): ", ++prompts)) << screen();
        keys({"4", "Enter"});
        ASSERT_TRUE(waitFor("Enter filename: ", prompts)) << screen();
        for (const std::string& key : save.keys) {
            if (key == "Tab") {
                keys({key});
            } else {
                type(key);
            }
        }
        keys({"Enter"});
        ASSERT_TRUE(waitFor(std::string("Conversation saved to ") + save.saved)) << screen();
        keys({"Enter"});
    }
    EXPECT_TRUE(waitFor("\nnotes   notes2\n")) << screen();
    ASSERT_TRUE(waitFor("Choose (1-6): ", ++prompts)) << screen();
    keys({"6", "Enter"});
    ASSERT_TRUE(waitFor("exit status 0")) << screen();
    EXPECT_EQ(scratch.listing(),
              "logs\nlogs/day1.txt\nnotes.txt\nnotes2.txt\nreport.csv\n"
              "report.txt\ntmux.socket\n");
}

// Many matches are listed only when the user says so; any other answer
// than y leaves the line as it was.
TEST_F(Terminal, TabAsksBeforeItListsMoreThanAHundredNames) {
    for (int i = 1000; i <= 1100; ++i) {
        ScratchDir::write(
            scratch.path() / std::string("n").append(std::to_string(i)).append(".txt"), "");
    }
    startProgram();
    reachTheMenu();
    openFileNamePrompt();
    const std::string question = "Display all 101 possibilities? (y or n)";
    type("n");
    keys({"Tab", "Tab"});
    ASSERT_TRUE(waitFor(question)) << screen();
    type("n");
    ASSERT_TRUE(waitFor("Enter filename: n1", 2)) << screen();
    // An escape sequence is one key: none of it reaches the line.
    keys({"Tab"});
    ASSERT_TRUE(waitFor(question, 2)) << screen();
    keys({"Left"});
    ASSERT_TRUE(waitFor("Enter filename: n1", 3)) << screen();
    EXPECT_EQ(screen().find("n1050"), std::string::npos) << screen();
    type("099");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Conversation saved to n1099.txt")) << screen();
    keys({"Enter", "4", "Enter"});
    ASSERT_TRUE(waitFor("Enter filename: ", 2)) << screen();
    type("n");
    keys({"Tab", "Tab"});
    ASSERT_TRUE(waitFor(question, 3)) << screen();
    type("y");
    EXPECT_TRUE(waitFor("n1050")) << screen();
}

// Columns of names in Chinese and Japanese are as wide as the names are on the
// screen, two columns a character, and as many as fit the screen's width when
// the line is edited, also after it changed.
TEST_F(Terminal, WideNamesAreListedInAlignedColumnsThatFitTheScreen) {
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";
    for (const std::string& name : {std::string("ab"), chinese, japanese}) {
        ScratchDir::write(scratch.path() / testing::utf8Path(name + ".txt"), "");
    }
    startProgram();
    reachTheMenu();
    openFileNamePrompt();
    // Columns of the widest name, 6 columns, and two spaces.
    keys({"Tab", "Tab"});
    ASSERT_TRUE(waitFor("\nab      " + chinese + "  " + japanese + "\n")) << screen();
    tmux({"resize-window", "-t", "0", "-x", "20"});
    keys({"Tab"});
    EXPECT_TRUE(waitFor("\nab      " + japanese + "\n" + chinese + "\n")) << screen();
}

// Under a locale of another encoding than UTF-8, the program reads without an
// editor and keeps every byte.
class Latin1Terminal : public Terminal {
  protected:
    // Types "café crème" in ISO-8859-1, as a Latin-1 terminal sends it, and
    // returns the lines saved.
    std::vector<std::string> typeCafeCreme(const std::string& environment) {
        startProgram(environment);
        enterChatWithFriendlyBot();
        keys({"-H", "63", "61", "66", "e9", "20", "63", "72", "e8", "6d", "65"});
        keys({"Enter"});
        EXPECT_TRUE(waitFor("\nBot")) << screen();
        return savedUserLines();
    }

    const std::vector<std::string> cafeCreme = {"caf\xE9 cr\xE8me"};
};

TEST_F(Latin1Terminal, AnInstalledLocaleKeepsEveryByte) {
    const std::filesystem::path locales = scratch.path() / "locales";
    std::filesystem::create_directory(locales);
    ChildProcess::Options options;
    options.command = {"localedef", "-i",         "en_US",
                       "-f",        "ISO-8859-1", (locales / "en_US.ISO-8859-1").string()};
    options.ignoreWrapper = true;
    ChildProcess localedef(options);
    if (localedef.finish() != 0) {
        GTEST_SKIP() << "localedef cannot make an ISO-8859-1 locale here";
    }
    EXPECT_EQ(typeCafeCreme("export LANG=en_US.ISO-8859-1 LOCPATH='" + locales.string() + "'; "),
              cafeCreme);
}

// The name still tells the encoding.
TEST_F(Latin1Terminal, ALocaleThatIsNotInstalledKeepsEveryByte) {
    EXPECT_EQ(typeCafeCreme("export LC_ALL=xx_XX.ISO-8859-1; "), cafeCreme);
}

// A name without an encoding is ISO-8859-1 to the C library.
TEST_F(Latin1Terminal, ANameWithoutAnEncodingKeepsEveryByte) {
    EXPECT_EQ(typeCafeCreme("export LANG=en_US; "), cafeCreme);
}

TEST_F(Terminal, CtrlCEndsByTheSignalAndLeavesTheTerminalSane) {
    startProgram();
    enterChatWithFriendlyBot();
    type("half a line");
    keys({"C-c"});
    ASSERT_TRUE(waitFor("exit status 130")) << screen();
    ASSERT_TRUE(waitFor("isig")) << screen();
    expectSaneSettings();
}

// A signal sent to the program alone, as a supervisor or timeout sends it,
// ends the program alone: the shells that started it go on.
TEST_F(Terminal, ASignalAtAPromptEndsTheProgramAloneAndLeavesTheTerminalSane) {
    // The innermost shell becomes the program, so that its process id is the
    // program's.
    ScratchDir::write(scratch.path() / "inner.sh",
                      "echo $$ > pid\nexec '" + ChildProcess::programPath() + "'\n");
    start(
        "for s in TERM HUP INT; do sh -c 'sh inner.sh; echo inner-$?'; echo outer-$?; done; "
        "stty -a; sleep 120");
    const struct {
        int signal;
        const char* status;
    } cases[] = {{SIGTERM, "inner-143"}, {SIGHUP, "inner-129"}, {SIGINT, "inner-130"}};
    int prompts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(waitFor("Enter your name: ", ++prompts)) << screen();
        type("An");
        ASSERT_TRUE(waitFor("Enter your name: An", prompts)) << screen();
        const pid_t program = std::stoi(ScratchDir::read(scratch.path() / "pid"));
        ASSERT_EQ(::kill(program, c.signal), 0);
        ASSERT_TRUE(waitFor(c.status)) << screen();
        ASSERT_TRUE(waitFor("outer-0", prompts)) << screen();
    }
    ASSERT_TRUE(waitFor("isig")) << screen();
    expectSaneSettings();
}

// Ctrl-Z gives the terminal back to the shell in its normal mode; fg draws
// the line again and editing goes on.
TEST_F(Terminal, CtrlZStopsWithTheTerminalSaneAndFgGoesOnWithTheLine) {
    stopAtTheNamePrompt("sh -i");
    type("stty -a; echo listed");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("\nlisted")) << screen();
    expectSaneSettings();
    type("fg");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Enter your name: An", 2)) << screen();
    // A second stop at the same prompt, and the same again.
    keys({"C-z"});
    ASSERT_TRUE(waitFor("sh> ", 4)) << screen();
    type("stty -a; echo listed again");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("\nlisted again")) << screen();
    expectSaneSettings();
    type("fg");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Enter your name: An", 3)) << screen();
    type("n");
    keys({"Enter"});
    EXPECT_TRUE(waitFor("Welcome, Ann!")) << screen();
}

// Continued in the background (bg), the program leaves the terminal alone
// and stops again before it would touch it; bash's fg then continues it, and
// the keys edit the line again.
TEST_F(Terminal, CtrlZThenBgAndFgGoesOnEditingTheLine) {
    stopAtTheNamePrompt("bash --norc --noprofile -i");
    type("bg");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("sh> ", 3)) << screen();
    // In the background the program draws nothing over the shell's prompt.
    std::this_thread::sleep_for(500ms);
    const std::string shown = screen();
    const std::string afterPrompt = shown.substr(shown.rfind("sh> ") + 4);
    EXPECT_EQ(afterPrompt.find_first_not_of('\n'), std::string::npos) << shown;
    type("fg");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Enter your name: An", 2)) << screen();
    keys({"C-a"});
    type("J");
    keys({"C-e"});
    type("n");
    keys({"Enter"});
    EXPECT_TRUE(waitFor("Welcome, JAnn!")) << screen();
}

// A character is what a reader sees as one: an emoji, an emoji with its skin
// tone, a Chinese character two columns wide. Each moves and goes whole, and
// is saved as typed.
TEST_F(Terminal, AnEmojiAndAWideNameAreEditedWholeAndSavedAsTyped) {
    const std::string rocket = "\xF0\x9F\x9A\x80";
    const std::string thumbWithTone = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    const std::string sun = "\xE6\x97\xA5";
    const std::string book = "\xE6\x9C\xAC";
    startProgram();
    ASSERT_TRUE(waitFor("Enter your name: ")) << screen();
    type(sun + book);
    keys({"Left"});
    type("x");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Welcome, " + sun + "x" + book + "!")) << screen();
    keys({"5", "Enter"});
    ASSERT_TRUE(waitFor("User data saved!")) << screen();
    EXPECT_TRUE(std::filesystem::exists(scratch.path() /
                                        testing::utf8Path(sun + "x" + book + "_data.txt")));
    keys({"Enter", "1", "Enter"});
    ASSERT_TRUE(waitFor("Select (1-2): ")) << screen();
    keys({"1", "Enter"});
    ASSERT_TRUE(waitFor("You: ")) << screen();
    const LineCase cases[] = {
        {"Left over an emoji", "a" + rocket + "c", {"Left", "Left"}, "b", "ab" + rocket + "c"},
        {"Backspace over an emoji with its tone", "o" + thumbWithTone, {"BSpace"}, "k", "ok"},
        {"an emoji kept", "go " + rocket, {}, "!", "go " + rocket + "!"},
    };
    enterAndCompareSaved(cases);
}

// A paste is typed text: its Tab stays in the line, never a completion, and
// each of its line ends ends a line, the rest being read as the next lines.
TEST_F(Terminal, APasteIsTypedTextWithItsTabAndItsLineEnds) {
    ScratchDir::write(scratch.path() / "abyss.txt", "");
    startProgram();
    enterChatWithFriendlyBot();
    paste("ab\tc\nsecond line\n");
    ASSERT_TRUE(waitFor("\nBot", 2)) << screen();
    type("quit");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Press Enter to continue...")) << screen();
    keys({"Enter", "4", "Enter"});
    ASSERT_TRUE(waitFor("Enter filename: ")) << screen();
    // Completed, the Tab would have given "abyss", and "abysc" after these.
    paste("ab\t");
    keys({"BSpace"});
    type("c");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Conversation saved to abc.txt")) << screen();
    EXPECT_EQ(userLinesIn("abc.txt"), (std::vector<std::string>{"ab\tc", "second line"}));
}

// A long line goes on being edited through resizes to any size: the program
// draws it again at each and keeps every character.
TEST_F(Terminal, ALongLineIsEditedThroughResizesToAnySize) {
    startProgram();
    enterChatWithFriendlyBot();
    std::string line;
    for (int i = 0; i < 15; ++i) {
        line += "word" + std::to_string(i) + " ";
    }
    type(line);
    const struct {
        int columns;
        int rows;
        const char* typed;
    } sizes[] = {{20, 10, "a"}, {60, 3, "b"}, {1, 60, "c"}, {45, 1, "d"}, {100, 50, "e"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        resize(size.columns, size.rows);
        type(size.typed);
        line += size.typed;
        // Edited at the new size: Home, a character, End.
        keys({"Home"});
        type("<");
        keys({"End"});
        line.insert(line.begin(), '<');
        if (size.columns == 20) {
            // Drawn again at this width, the "<" in its place.
            ASSERT_TRUE(waitFor("You: <word0 word1")) << screen();
        }
    }
    ASSERT_TRUE(waitFor("You: " + line)) << screen();
    keys({"Enter"});
    ASSERT_TRUE(waitFor("\nBot")) << screen();
    EXPECT_EQ(savedUserLines(), std::vector<std::string>{line});
}

// A script that ends the program with a signal goes on, with the status
// the signal gave, and the terminal sane.
TEST_F(Terminal, ASignalFromTheScriptThatStartedTheProgramEndsItAlone) {
    start("sh -c '\"" + ChildProcess::programPath() +
          "\" </dev/tty & until [ -e ready ]; do sleep 0.05; done; kill -TERM $!; wait $!; "
          "echo status $?'; stty -a; sleep 120");
    ASSERT_TRUE(waitFor("Enter your name: ")) << screen();
    type("An");
    ASSERT_TRUE(waitFor("Enter your name: An")) << screen();
    ScratchDir::write(scratch.path() / "ready", "");
    ASSERT_TRUE(waitFor("status 143")) << screen();
    ASSERT_TRUE(waitFor("isig")) << screen();
    expectSaneSettings();
}

// Where the caller ignores SIGINT, Ctrl-C stays ignored, and the line goes
// on being edited.
TEST_F(Terminal, CtrlCIgnoredByTheCallerStaysIgnored) {
    start("trap '' INT; '" + ChildProcess::programPath() + "'; echo \"exit status $?\"; sleep 120");
    ASSERT_TRUE(waitFor("Enter your name: ")) << screen();
    type("An");
    keys({"C-c"});
    // Still in the editor's mode: a key edits the line at once.
    keys({"C-a"});
    type("J");
    ASSERT_TRUE(waitFor("Enter your name: JAn")) << screen();
    keys({"C-e"});
    type("n");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Welcome, JAnn!")) << screen();
    keys({"6", "Enter"});
    ASSERT_TRUE(waitFor("exit status 0")) << screen();
}

// Without a terminal type that can draw the line, lines are read plainly:
// the bytes of a key reach the line as they are, as from a pipe. Each
// environment gets a tmux server of its own.
class PlainTerminal : public Terminal, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlainTerminal, ReadsKeysAsTheirBytes) {
    startProgram(GetParam());
    enterChatWithFriendlyBot();
    type("ab");
    keys({"Left"});
    type("c");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("\nBot")) << screen();
    EXPECT_EQ(savedUserLines(), std::vector<std::string>{"ab\033[Dc"});
}

INSTANTIATE_TEST_SUITE_P(DumbOrUnnamed, PlainTerminal,
                         ::testing::Values("export TERM=dumb; ", "unset TERM; "));

}  // namespace
}  // namespace verantis
