// The built program in a real terminal: a tmux server of the test's own, whose
// screen is read back after each step. Covers line editing, recall, Ctrl-D
// and Ctrl-C where the program was built with line editing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
#ifndef VERANTIS_EDITOR_BUILT
        GTEST_SKIP() << "the program was built without line editing";
#endif
        if (tmux({"-V"}).rfind("tmux", 0) != 0) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }

    void TearDown() override {
        if (started) {
            tmux({"kill-server"});
        }
    }

    // Starts `shellCommand` in a pane 100 columns wide, in the scratch folder.
    void start(const std::string& shellCommand) {
        tmux({"new-session", "-d", "-x", "100", "-y", "50", "-c", scratch.path().string(),
              "export LANG=C.UTF-8; " + shellCommand});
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
    void type(const std::string& text) {
        tmux({"send-keys", "-t", "0", "-l", text});
    }

    std::string screen() {
        return tmux({"capture-pane", "-p", "-J", "-t", "0", "-S", "-200"});
    }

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

    void enterChatWithFriendlyBot() {
        ASSERT_TRUE(waitFor("Enter your name: ")) << screen();
        type("Ann");
        keys({"Enter"});
        ASSERT_TRUE(waitFor("Choose (1-6): ")) << screen();
        keys({"1", "Enter"});
        ASSERT_TRUE(waitFor("Select (1-2): ")) << screen();
        keys({"1", "Enter"});
        ASSERT_TRUE(waitFor("You: ")) << screen();
    }

    ScratchDir scratch;

  private:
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
    keys({"4", "Enter"});
    ASSERT_TRUE(waitFor("Enter filename: ")) << screen();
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

// Editing needs a UTF-8 character type. In the C locale the editor takes
// C.UTF-8, so that Backspace takes a whole two-byte character; under another
// character set there is no editor, and the keys' bytes stay in the line.
class TerminalLocale : public Terminal {
  protected:
    // Types "hel\xC3\xA9", Backspace, "o", Left, "l" as a chat line with
    // `environment` set, and saves the conversation; `line` is its first line.
    void typeAndSave(const std::string& environment, std::string& line) {
        startProgram(environment);
        ASSERT_NO_FATAL_FAILURE(enterChatWithFriendlyBot());
        type("hel\xC3\xA9");
        keys({"BSpace"});
        type("o");
        keys({"Left"});
        type("l");
        keys({"Enter"});
        ASSERT_TRUE(waitFor("Bot")) << screen();
        type("quit");
        keys({"Enter"});
        ASSERT_TRUE(waitFor("Press Enter to continue...")) << screen();
        keys({"Enter"});
        ASSERT_TRUE(waitFor("Choose (1-6): ", 2)) << screen();
        type("4");
        keys({"Enter"});
        ASSERT_TRUE(waitFor("Enter filename: ")) << screen();
        type("log");
        keys({"Enter"});
        ASSERT_TRUE(waitFor("Conversation saved to log.txt")) << screen();
        const std::string saved = ScratchDir::read(scratch.path() / "log.txt");
        line = saved.substr(0, saved.find('\n'));
    }
};

TEST_F(TerminalLocale, CLocaleIsEditedAsUtf8) {
    std::string line;
    ASSERT_NO_FATAL_FAILURE(typeAndSave("export LC_ALL=C; ", line));
    EXPECT_EQ(line, "You: hello");
}

TEST_F(TerminalLocale, NoLocaleSetIsEditedAsUtf8) {
    std::string line;
    ASSERT_NO_FATAL_FAILURE(typeAndSave("unset LANG LC_ALL LC_CTYPE; ", line));
    EXPECT_EQ(line, "You: hello");
}

TEST_F(TerminalLocale, AnotherCharacterSetIsReadWithoutAnEditor) {
    // An ISO-8859-1 locale of the test's own, which few machines install.
    const std::string locales = (scratch.path() / "locales").string();
    std::filesystem::create_directory(locales);
    ChildProcess::Options localedef;
    localedef.command = {"localedef", "-i",         "en_US",
                         "-f",        "ISO-8859-1", locales + "/en_US.ISO-8859-1"};
    localedef.ignoreWrapper = true;
    ChildProcess made(localedef);
    if (made.finish() != 0) {
        GTEST_SKIP() << "localedef cannot make an ISO-8859-1 locale here";
    }
    std::string line;
    ASSERT_NO_FATAL_FAILURE(
        typeAndSave("export LOCPATH='" + locales + "' LC_ALL=en_US.ISO-8859-1; ", line));
    EXPECT_EQ(line.rfind("You: hel", 0), 0U) << ::testing::PrintToString(line);
    EXPECT_NE(line.find('\x1b'), std::string::npos) << ::testing::PrintToString(line);
}

TEST_F(Terminal, CtrlDAtTheMenuEndsWithStatusZeroOnAFreshLine) {
    startProgram();
    ASSERT_TRUE(waitFor("Enter your name: ")) << screen();
    type("Ann");
    keys({"Enter"});
    ASSERT_TRUE(waitFor("Choose (1-6): ")) << screen();
    keys({"C-d"});
    ASSERT_TRUE(waitFor("exit status 0")) << screen();
    // The line after the prompt begins with what the shell printed next.
    std::istringstream lines(screen());
    bool onItsOwnLine = false;
    for (std::string line; std::getline(lines, line);) {
        onItsOwnLine = onItsOwnLine || line == "exit status 0";
    }
    EXPECT_TRUE(onItsOwnLine) << screen();
    EXPECT_EQ(scratch.listing(), "tmux.socket\n");
}

TEST_F(Terminal, CtrlCEndsByTheSignalAndLeavesTheTerminalSane) {
    startProgram();
    enterChatWithFriendlyBot();
    type("half a line");
    keys({"C-c"});
    ASSERT_TRUE(waitFor("exit status 130")) << screen();
    ASSERT_TRUE(waitFor("isig")) << screen();
    // stty -a lists each setting, with a '-' in front where it is off.
    std::istringstream words(screen().substr(screen().find("exit status 130")));
    std::vector<std::string> settings;
    for (std::string word; words >> word;) {
        settings.push_back(word);
    }
    for (const char* setting : {"icanon", "echo", "isig", "icrnl", "opost"}) {
        EXPECT_NE(std::find(settings.begin(), settings.end(), setting), settings.end())
            << setting << "\n"
            << screen();
    }
}

}  // namespace
}  // namespace verantis
