/*
 * Runs the built program as a child process in a scratch folder and checks what a user would get
 * from it: the text on its output, its exit status and the files it leaves. Tests that care about
 * timing or prompts wait for each prompt before they send a line, while the others send a whole
 * session at once and then call finish() for the status. The tests at the end start no dialogue:
 * they hold the manual, the changelogs and the release notes script to the version the program was
 * built with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>

#include "tests/support/child_process.h"
#include "tests/support/dialogue.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skipped_rows.h"

namespace verantis {
namespace {

using namespace std::chrono_literals;
using namespace verantis::testing;

// Generous: only a hang should ever reach it, even under valgrind.
constexpr auto patience = 30s;

// GoogleTest makes a new fixture for each test, so no test sees another's files. A ChildProcess is
// local to the test body and is therefore destroyed before the scratch folder is.
class EndToEnd : public ::testing::Test {
  protected:
    // The working folder is set here whatever the caller passed, so that files saved under a
    // relative name land in the scratch folder. The options are a copy, and the caller's stay as
    // they were.
    ChildProcess start(ChildProcess::Options options = {}) {
        options.workingDir = scratch.path().string();
        return ChildProcess(std::move(options));
    }

    // Types each line only once the prompt before it is on the screen.
    static void converse(ChildProcess& program,
                         std::initializer_list<std::pair<const char*, const char*>> steps) {
        // The part of the output already dealt with. Prompts such as "Choose (1-6): " come again
        // and again, and without this offset an old one would satisfy the wait. It starts at 0 in
        // each call, so the first prompt of a call may be one that was shown before it.
        std::size_t seen = 0;
        for (const auto& [prompt, line] : steps) {
            // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this
            // function: the calling test goes on.
            ASSERT_TRUE(program.waitFor(prompt, patience, seen))
                << "prompt not shown: " << prompt << "\n"
                << program.output();
            // Taken before the line is sent, because output that answers the line could otherwise
            // arrive first and be skipped by the next wait.
            seen = program.output().size();
            program.send(line);
        }
    }

    ScratchDir scratch;
};

TEST_F(EndToEnd, WholeSessionPromptsVisibleBeforeInputAndReplyAfterPause) {
    ChildProcess program = start();
    converse(
        program,
        {{"Enter your name: ", "Ann\n"}, {"Choose (1-6): ", "1\n"}, {"Select (1-2): ", "1\n"}});
    ASSERT_TRUE(program.waitFor("You: ", patience)) << program.output();
    // Taken before the line goes out, so that a slow send cannot count
    // towards the pause.
    const auto sent = std::chrono::steady_clock::now();
    program.send("hello\n");
    const std::string reply = "Bot: Hello Ann! Nice to meet you! \n";
    ASSERT_TRUE(program.waitFor(reply, patience)) << program.output();
    // Only a lower bound is checked, since a busy machine can make the reply later but not
    // earlier.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 500ms);
    converse(program, {{"You: ", "quit\n"},
                       {"Press Enter to continue...", "\n"},
                       {"Choose (1-6): ", "3\n"},
                       {"Press Enter to continue...", "\n"},
                       {"Choose (1-6): ", "4\n"},
                       {"Enter filename: ", "log\n"},
                       {"Press Enter to continue...", "\n"},
                       {"Choose (1-6): ", "5\n"},
                       {"Press Enter to continue...", "\n"},
                       {"Choose (1-6): ", "6\n"}});
    EXPECT_EQ(program.finish(), 0);
    // The whole output is compared, so an extra or missing prompt anywhere fails. The typed lines
    // are not part of it: "You: " is followed directly by the reply.
    EXPECT_EQ(program.output(),
              opening("Ann") + menu + botChoices + chatHeader("FriendlyBot") + "You: " + reply +
                  "You: " + pausePrompt + menu + statistics("Ann", 1, 2, 9) + pausePrompt + menu +
                  "Enter filename: Conversation saved to log.txt\n" + pausePrompt + menu +
                  "User data saved!\n" + pausePrompt + menu + thanks);
    // The answer "log" became log.txt, and the "quit" that ended the chat is not in the
    // conversation.
    EXPECT_EQ(ScratchDir::read(scratch.path() / "log.txt"),
              "You: hello\nBot: Hello Ann! Nice to meet you! \n");
    EXPECT_EQ(ScratchDir::read(scratch.path() / "Ann_data.txt"), "Ann\n1\n");
}

TEST_F(EndToEnd, EveryReplyWaitsForThePause) {
    ChildProcess program = start();
    converse(program,
             {{"Enter your name: ", "Bo\n"}, {"Choose (1-6): ", "1\n"}, {"Select (1-2): ", "2\n"}});
    for (const char* line : {"hello\n", "why?\n", "great\n"}) {
        // "You: " is five characters long, so the search starts where the prompt begins if it is
        // already the end of the output, and also finds it if it is still to come. The prompt of
        // the round before cannot match, because at least the newline of its reply follows it.
        ASSERT_TRUE(program.waitFor("You: ", patience, program.output().size() - 5));
        // The program now waits for a line, so its reply will start at exactly this offset.
        const std::size_t before = program.output().size();
        const auto sent = std::chrono::steady_clock::now();
        program.send(line);
        ASSERT_TRUE(program.waitFor("\n", patience, before)) << program.output();
        EXPECT_GE(std::chrono::steady_clock::now() - sent, 500ms) << line;
        // The reply must follow the prompt with nothing in between. Three characters are compared
        // because the bots differ after them: one writes "Bot:", the other "Bot :".
        EXPECT_EQ(program.output().compare(before, 3, "Bot"), 0) << program.output();
    }
    program.send("quit\n\n6\n");
    EXPECT_EQ(program.finish(), 0);
}

// The input ends in the middle of a chat, with neither of the saving choices, 4 and 5, taken, so
// the folder must stay empty.
TEST_F(EndToEnd, EndOfInputEndsWithStatusZeroAndSavesNothing) {
    ChildProcess program = start();
    ASSERT_TRUE(program.waitFor("Enter your name: ", patience));
    program.send("Ann\n1\n1\nhello\n");
    EXPECT_EQ(program.finish(), 0);
    EXPECT_EQ(scratch.listing(), "");
}

TEST_F(EndToEnd, SavesIntoAChosenFolder) {
    std::filesystem::create_directory(scratch.path() / "logs");
    ChildProcess program = start();
    // Sent in one piece: the empty lines answer the pauses after the chat and after the save, and
    // 6 leaves the menu.
    program.send("Ann\n1\n2\ngreat\nquit\n\n4\nlogs/today\n\n6\n");
    EXPECT_EQ(program.finish(), 0);
    EXPECT_NE(program.output().find("Conversation saved to logs/today.txt\n"), std::string::npos);
    EXPECT_EQ(ScratchDir::read(scratch.path() / "logs/today.txt"),
              "You: great\nBot : Your positive energy is inspiring! Keep it up!\n");
}

TEST_F(EndToEnd, OptionsAnswerWithoutReadingOrWritingAnything) {
    // This file lies beside the scratch folder, not in it, so that the listing can be expected
    // empty. The folder's own cleanup does not cover it, hence the removal at the end.
    const std::filesystem::path errors = scratch.path().string() + ".stderr";
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string outPrefix;
        std::string err;
    } cases[] = {
        {{"--version"}, 0, std::string("verantis ") + VERANTIS_VERSION + "\n", ""},
        {{"--help"}, 0, "Usage: verantis [--help] [--version]\n", ""},
        {{"--frobnicate"},
         2,
         "",
         "verantis: unrecognized option '--frobnicate'\n"
         "Try 'verantis --help' for more information.\n"},
        {{"--", "extra"},
         2,
         "",
         "verantis: extra operand 'extra'\n"
         "Try 'verantis --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        ChildProcess::Options options;
        options.command = {ChildProcess::programPath()};
        options.command.insert(options.command.end(), c.arguments.begin(), c.arguments.end());
        options.stderrPath = errors.string();
        ChildProcess program = start(options);
        // If the dialogue ran after all, this input would save the user's data through choice 5,
        // and the empty listing below would fail.
        program.send("Ann\n5\n\n6\n");
        EXPECT_EQ(program.finish(), c.status);
        EXPECT_EQ(program.output().substr(0, c.outPrefix.size()), c.outPrefix);
        // An empty prefix matches any output, so this check is what demands silence on standard
        // output in the rows that expect an error.
        EXPECT_EQ(program.output().empty(), c.outPrefix.empty());
        EXPECT_EQ(ScratchDir::read(errors), c.err);
        EXPECT_EQ(scratch.listing(), "");
    }
    // With no argument, or nothing after "--", the dialogue runs, and
    // standard error stays silent.
    const std::vector<std::vector<std::string>> dialogueArguments = {{}, {"--"}};
    for (const auto& arguments : dialogueArguments) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        ChildProcess::Options options;
        options.command = {ChildProcess::programPath()};
        options.command.insert(options.command.end(), arguments.begin(), arguments.end());
        options.stderrPath = errors.string();
        ChildProcess program = start(options);
        program.send("Ann\n1\n1\nhello\nquit\n\n5\n\n6\n");
        EXPECT_EQ(program.finish(), 0);
        EXPECT_NE(program.output().find("User data saved!\n"), std::string::npos);
        EXPECT_EQ(ScratchDir::read(errors), "");
        // The next round starts in an empty folder again and cannot find the data saved by this
        // one.
        std::filesystem::remove(scratch.path() / "Ann_data.txt");
    }
    std::filesystem::remove(errors);
}

TEST_F(EndToEnd, AnAnswerThatCannotBeWrittenIsAWriteErrorWithStatusOne) {
    const std::filesystem::path errors = scratch.path().string() + ".stderr";
    // The messages are taken from the system at run time, because their wording differs between C
    // libraries. For "-" the expected error is EBADF, which a write to a closed descriptor gives.
    const struct {
        const char* sink;
        std::string error;
    } sinks[] = {
        {"/dev/full", std::generic_category().message(ENOSPC)},
        {"-", std::generic_category().message(EBADF)},
    };
    SkippedRows skipped(std::size(sinks));
    for (const auto& sink : sinks) {
        // The device that is always full is Linux's; macOS has none.
        if (std::string_view(sink.sink) != "-" && !std::filesystem::exists(sink.sink)) {
            skipped.skip(sink.sink, "no such device on this system");
            continue;
        }
        // Both options are tried on each sink, as either answer could be lost unnoticed with
        // status 0.
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(option) + " > " + sink.sink);
            ChildProcess::Options options;
            options.command = {ChildProcess::programPath(), option};
            options.stdoutPath = sink.sink;
            options.stderrPath = errors.string();
            ChildProcess program = start(options);
            EXPECT_EQ(program.finish(), 1);
            // The whole of standard error is compared, so the message must come once and alone.
            EXPECT_EQ(ScratchDir::read(errors), "verantis: write error: " + sink.error + "\n");
        }
    }
    std::filesystem::remove(errors);
    skipped.report();
}

TEST(Manual, NamesTheVersionOfTheProgram) {
    std::istringstream page(ScratchDir::read(VERANTIS_MANUAL));
    std::string heading;
    std::getline(page, heading);
    // The closing quote is part of the search, so that a page for 1.0.1 does not pass for version
    // 1.0.
    EXPECT_NE(heading.find(std::string("\"verantis ") + VERANTIS_VERSION + "\""), std::string::npos)
        << heading;
}

// The Debian package's changelog, shipped in the package, opens with the
// entry of the version it is shipped with.
TEST(DebianChangelog, NewestEntryIsTheVersionOfTheProgram) {
    std::istringstream changelog(ScratchDir::read(VERANTIS_DEBIAN_CHANGELOG));
    std::string heading;
    std::getline(changelog, heading);
    // The parenthesis after the version keeps a longer version with the same beginning from
    // matching.
    EXPECT_TRUE(heading.starts_with(std::string("verantis (") + VERANTIS_VERSION + ") "))
        << heading;
}

// A link definition line of the changelog, as "[1.0.0]: <address>".
const std::regex linkDefinition("\n\\[([^\\]]*)\\]: ");

// Each heading of a version, and of what is not yet released, has its link
// defined, so that its brackets do not show.
TEST(Changelog, EveryVersionHeadingHasItsLink) {
    const std::string changelog = ScratchDir::read(VERANTIS_CHANGELOG);
    std::set<std::string> defined;
    // The pattern starts with a newline to tie it to the start of a line, so a bracketed text
    // within a line does not count as a definition. The default-made iterator marks the end of the
    // matches.
    for (std::sregex_iterator it(changelog.begin(), changelog.end(), linkDefinition), end;
         it != end; ++it) {
        defined.insert((*it)[1]);
    }
    const std::regex heading("\n## \\[([^\\]]*)\\]");
    // Counted so that the test cannot pass merely because the pattern found no heading.
    std::size_t headings = 0;
    for (std::sregex_iterator it(changelog.begin(), changelog.end(), heading), end; it != end;
         ++it, ++headings) {
        EXPECT_EQ(defined.count((*it)[1]), 1U) << (*it)[1] << " has no link definition";
    }
    EXPECT_GT(headings, 0U);
}

// The newest version of the changelog, below what is not yet released, is
// dated, and the release's notes, as the release workflow extracts them, are
// its entry's text, whole. Until this version has its entry (made in the
// commit its tag names), there are no notes for it, so that its tag is
// refused.
TEST(Changelog, NewestVersionGivesTheReleaseNotesAndAnUntaggedVersionNone) {
    const std::string changelog = ScratchDir::read(VERANTIS_CHANGELOG);
    std::size_t heading = changelog.find("\n## [");
    // The 16 characters are the newline, "## " and "[Unreleased]". The next search starts one
    // further on, or it would find the same heading again.
    if (heading != std::string::npos && changelog.compare(heading, 16, "\n## [Unreleased]") == 0) {
        heading = changelog.find("\n## [", heading + 1);
    }
    ChildProcess::Options options;
    options.command = {"bash", VERANTIS_RELEASE_NOTES, VERANTIS_VERSION, VERANTIS_CHANGELOG};
    // The child here is bash with the script, not the program under test.
    options.ignoreWrapper = true;
    ChildProcess notes(options);
    const int status = notes.finish();

    // With no released version, heading is npos and heading + 1 wraps to 0. The result is then
    // unused: newest is empty and the test returns before the entry is cut out.
    const std::size_t headingEnd = changelog.find('\n', heading + 1);
    const std::string newest = heading == std::string::npos
                                   ? std::string()
                                   : changelog.substr(heading + 1, headingEnd - heading - 1);
    const std::regex datedVersion(R"(## \[[0-9.]+\] - \d{4}-\d{2}-\d{2})");
    EXPECT_TRUE(newest.empty() || std::regex_match(newest, datedVersion)) << newest;
    // While the newest entry is for another version, the script has to refuse with status 1 and
    // print nothing.
    if (!newest.starts_with(std::string("## [") + VERANTIS_VERSION + "] ")) {
        EXPECT_EQ(status, 1) << "notes for the untagged " << VERANTIS_VERSION;
        EXPECT_EQ(notes.output(), "");
        return;
    }

    // The entry's text: up to the next heading or to the link definitions
    // that end the file, without the blank lines around it.
    std::size_t next = changelog.find("\n## ", headingEnd);
    std::smatch link;
    if (std::regex_search(changelog.begin() + static_cast<std::ptrdiff_t>(headingEnd),
                          changelog.end(), link, linkDefinition)) {
        // The search began at headingEnd, so the position is relative to it and is shifted back.
        // If no further heading was found, next is npos, the largest value, and the link's
        // position wins.
        next = std::min(next, headingEnd + static_cast<std::size_t>(link.position(0)));
    }
    // With the heading's end at 100 and next at 150, this takes 51 characters, both newlines
    // included; the two erasures below remove them. An entry of nothing but newlines becomes empty
    // there and fails the check that follows.
    std::string entry = changelog.substr(
        headingEnd, next == std::string::npos ? std::string::npos : next + 1 - headingEnd);
    entry.erase(0, entry.find_first_not_of('\n'));
    entry.erase(entry.find_last_not_of('\n') + 1);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(entry.empty());
    EXPECT_EQ(notes.output(), entry + "\n");
}

}  // namespace
}  // namespace verantis
