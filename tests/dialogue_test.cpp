/*
 * Plays scripted conversations through the whole chat application and compares the transcript with
 * the text expected on screen. Each session is one string of input lines, starting with the name,
 * so a line read too early or too late shifts everything after it. The expected transcript is put
 * together from shared pieces such as the opening, the menu and the pause prompt, in the order
 * they appear. Several tests also look at the files left in the scratch directory, or run a second
 * session that finds what an earlier one saved.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "app/chat_application.h"
#include "tests/support/dialogue.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text_mode.h"

namespace verantis {
namespace {

using namespace verantis::testing;

// GoogleTest builds a new fixture for each test, so no test sees files that another one saved.
class Dialogue : public ::testing::Test {
  protected:
    ScratchDir scratch;
};

TEST_F(Dialogue, StartAndExit) {
    EXPECT_EQ(runSession("Ann\n6\n"), opening("Ann") + menu + thanks);
    // Leaving through entry 6 saves nothing by itself; the count reaches the disk through entry 5.
    EXPECT_EQ(scratch.listing(), "");
}

TEST_F(Dialogue, EmptyNameIsGuestAndSpacesAreKept) {
    // The data file holds the name on one line and the message count on the next. The empty name
    // below finds this file as Guest, while a name of three spaces is kept as it is and so gets no
    // welcome.
    ScratchDir::write("Guest_data.txt", "Guest\n5\n");
    EXPECT_EQ(runSession("\n6\n"),
              opening("Guest", "Welcome back! Previous messages: 5\n") + menu + thanks);
    EXPECT_EQ(runSession("   \n6\n"), opening("   ") + menu + thanks);
}

TEST_F(Dialogue, SavedCountComesBackInTheNextRun) {
    // After the name come entry 1, bot 1 and three messages. The line quit ends the chat and is
    // not counted, the empty line answers the pause, and entry 5 saves the count of 3.
    const std::string first = runSession("Ann Lee\n1\n1\nhello\nbye\nI am sad\nquit\n\n5\n\n6\n");
    EXPECT_NE(first.find("User data saved!\n"), std::string::npos);
    EXPECT_EQ(ScratchDir::read("Ann Lee_data.txt"), testing::inTextMode("Ann Lee\n3\n"));
    // Only the count survives between runs: the statistics show 3 messages by the user, but the
    // history is empty, hence 0 messages in total and 0 words.
    EXPECT_EQ(runSession("Ann Lee\n3\n\n6\n"),
              opening("Ann Lee", "Welcome back! Previous messages: 3\n") + menu +
                  statistics("Ann Lee", 3, 0, 0) + pausePrompt + menu + thanks);
}

TEST_F(Dialogue, MenuEntriesWithoutChat) {
    const std::string emptyHistory = "\nCHAT HISTORY:\n=================\n";
    EXPECT_EQ(runSession("Ann\n2\n\n3\n\n4\nnotes\n\n5\n\n6\n"),
              opening("Ann") + menu + emptyHistory + pausePrompt + menu +
                  statistics("Ann", 0, 0, 0) + pausePrompt + menu +
                  "Enter filename: Conversation saved to notes.txt\n" + pausePrompt + menu +
                  "User data saved!\n" + pausePrompt + menu + thanks);
    EXPECT_EQ(ScratchDir::read("notes.txt"), "");
    EXPECT_EQ(ScratchDir::read("Ann_data.txt"), testing::inTextMode("Ann\n0\n"));
}

const std::string invalidThenExit = "Invalid choice!\n" + pausePrompt + menu + thanks;
const std::string emptyStatistics = statistics("Ann", 0, 0, 0);
// The history screen before any chat, with the heading directly followed by the closing rule.
const std::string listing = "\nCHAT HISTORY:\n=================\n";

TEST_F(Dialogue, MenuInputIsReadAsTheDialogueSays) {
    // The inputs start at the first menu. After a number one character is dropped and the rest of
    // the line stays for the next read: in "2x" the x goes and the line end answers the pause, and
    // in "4 " the file name is left empty. An entry that is no number loses its whole line, so
    // "abc" needs another Enter. The range rows lie one beyond the 32-bit limits, 2147483647 and
    // -2147483648. The NUL row gives its length because a plain literal would end at the NUL.
    const struct {
        const char* what;
        std::string input;
        std::string expectedAfterFirstMenu;
    } cases[] = {
        {"zero", "0\n\n6\n", invalidThenExit},
        {"seven", "7\n\n6\n", invalidThenExit},
        {"minus one", "-1\n\n6\n", invalidThenExit},
        {"letters", "abc\n\n6\n", invalidThenExit},
        {"sign alone", "+\n\n6\n", invalidThenExit},
        {"past 32 bits", "99999999999\n\n6\n", invalidThenExit},
        {"just past 32 bits", "2147483648\n\n6\n", invalidThenExit},
        {"below 32 bits", "-2147483649\n\n6\n", invalidThenExit},
        {"high bytes", "\xC3\xA9\n\n6\n", invalidThenExit},
        {"nul byte", std::string("\0\n\n6\n", 4), invalidThenExit},
        {"blank lines then number", "\n\n   \n\t6\n", thanks},
        {"space then three", " 3\n\n6\n", emptyStatistics + pausePrompt + menu + thanks},
        {"plus three", "+3\n\n6\n", emptyStatistics + pausePrompt + menu + thanks},
        {"two x satisfies pause", "2x\n6\n", listing + pausePrompt + menu + thanks},
        {"six trailing", "6abc\n", thanks},
        {"four space saves dot txt", "4 \n\n6\n",
         "Enter filename: Conversation saved to .txt\n" + pausePrompt + menu + thanks},
        {"empty file name", "4\n\n\n6\n",
         "Enter filename: Conversation saved to .txt\n" + pausePrompt + menu + thanks},
        {"last line without line end", "6", thanks},
        {"number then end", "2", listing + pausePrompt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runSession("Ann\n" + c.input), opening("Ann") + menu + c.expectedAfterFirstMenu);
    }
}

TEST_F(Dialogue, EndOfInputAtEveryPromptEndsTheRunQuietly) {
    const struct {
        const char* what;
        std::string input;
        std::string expected;
    } cases[] = {
        {"name", "", banner + namePrompt},
        {"name without line end", "Ann", opening("Ann") + menu},
        {"menu", "Ann\n", opening("Ann") + menu},
        {"menu after spaces", "Ann\n   \n", opening("Ann") + menu},
        {"pause", "Ann\n2\n", opening("Ann") + menu + listing + pausePrompt},
        {"file name", "Ann\n4\n", opening("Ann") + menu + "Enter filename: "},
        {"bot choice", "Ann\n1\n", opening("Ann") + menu + botChoices},
        {"chat line", "Ann\n1\n1\n",
         opening("Ann") + menu + botChoices + chatHeader("FriendlyBot") + "You: "},
        // An entry as the last bytes of the input is read like any
        // other; the end is met at the next read.
        {"menu sign alone", "Ann\n+", opening("Ann") + menu + "Invalid choice!\n" + pausePrompt},
        {"menu past 32 bits", "Ann\n99999999999",
         opening("Ann") + menu + "Invalid choice!\n" + pausePrompt},
        {"menu letters", "Ann\n\n  abc", opening("Ann") + menu + "Invalid choice!\n" + pausePrompt},
        {"bot sign alone", "Ann\n1\n-",
         opening("Ann") + menu + botChoices + "Error: Invalid bot choice\n" + pausePrompt},
        {"bot past 32 bits", "Ann\n1\n99999999999",
         opening("Ann") + menu + botChoices + "Error: Invalid bot choice\n" + pausePrompt},
        {"bot after blank lines", "Ann\n1\n\n \t\n", opening("Ann") + menu + botChoices},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runSession(c.input), c.expected);
        // Running out of input must not save anything, whichever prompt was open.
        EXPECT_EQ(scratch.listing(), "");
    }
}

TEST_F(Dialogue, HelloToFriendlyBotThenStatistics) {
    // The 2 and 9 in the statistics count the history lines with their labels: "You: hello" has 2
    // words and "Bot: Hello Ann! Nice to meet you!" has 7. The line quit is not part of the
    // history.
    EXPECT_EQ(runSession("Ann\n1\n1\nhello\nquit\n\n3\n\n2\n\n6\n"),
              opening("Ann") + menu + botChoices + chatHeader("FriendlyBot") +
                  "You: Bot: Hello Ann! Nice to meet you! \nYou: " + pausePrompt + menu +
                  statistics("Ann", 1, 2, 9) + pausePrompt + menu +
                  "\nCHAT HISTORY:\nYou: hello\nBot: Hello Ann! Nice to meet you! \n"
                  "=================\n" +
                  pausePrompt + menu + thanks);
}

TEST_F(Dialogue, BadBotChoiceIsReportedAndThePauseWaitsForAFreshEnter) {
    // 4294967297 is 2^32 + 1, which would become the valid choice 1 if it were cut to 32 bits. In
    // "  xyz 1" the 1 must go with the rest of the line instead of being taken as a second try.
    const struct {
        const char* what;
        const char* entry;
    } cases[] = {
        {"zero", "0"},
        {"three", "3"},
        {"minus one", "-1"},
        {"letter", "x"},
        {"letters after spaces", "  xyz 1"},
        {"past 32 bits", "4294967297"},
        {"largest", "2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runSession(std::string("Ann\n1\n") + c.entry + "\n\n6\n"),
                  opening("Ann") + menu + botChoices + "Error: Invalid bot choice\n" + pausePrompt +
                      menu + thanks);
    }
}

TEST_F(Dialogue, BotPromptSkipsBlankLinesAndDiscardsOneCharacter) {
    // "2ab": the a is discarded and b is the first chat line.
    EXPECT_EQ(withGeneralRepliesMarked(runSession("Ann\n1\n\n\n2ab\nquit\n\n6\n")),
              opening("Ann") + menu + botChoices + chatHeader("SmartBot") +
                  "You: Bot: I'm analyzing your message... <general>\nYou: " + pausePrompt + menu +
                  thanks);
    // "1x": only the line end is left, read as an empty first line.
    EXPECT_EQ(runSession("Ann\n1\n1x\nquit\n\n6\n"),
              opening("Ann") + menu + botChoices + chatHeader("FriendlyBot") +
                  "You: You: " + pausePrompt + menu + thanks);
}

TEST_F(Dialogue, OnlyExactQuitLeavesAndEmptyLinesAreSkipped) {
    // Four lines get a reply: "Quit", " quit", "quit " and the three spaces. The empty line only
    // brings the prompt again, which gives "You: You: " in the expected text.
    const std::string output = withGeneralRepliesMarked(
        runSession("Ann\n1\n1\nQuit\n quit\nquit \n\n   \nquit\n\n2\n\n3\n\n6\n"));
    const std::string general = "Bot: <general>\n";
    const std::string untilStatistics =
        opening("Ann") + menu + botChoices + chatHeader("FriendlyBot") + "You: " + general +
        "You: " + general + "You: " + general + "You: You: " + general + "You: " + pausePrompt +
        menu + "\nCHAT HISTORY:\nYou: Quit\n" + general + "You:  quit\n" + general +
        "You: quit \n" + general + "You:    \n" + general + "=================\n" + pausePrompt +
        menu;
    // Only the part before the statistics is compared whole, since the word total depends on which
    // general replies were given. The search below starts where this part ends and stops at the
    // message totals, 4 sent and 8 with the replies.
    EXPECT_EQ(output.substr(0, untilStatistics.size()), untilStatistics);
    EXPECT_NE(output.find("\nSTATISTICS\nUser: Ann\nYour messages: 4\nTotal messages: 8\n",
                          untilStatistics.size()),
              std::string::npos)
        << output;
}

TEST_F(Dialogue, SecondChatKeepsEarlierHistory) {
    // The second chat uses the other bot, yet the history must hold both chats in order.
    const std::string output =
        runSession("Ann\n1\n1\nhello\nquit\n\n1\n2\nhappy\nquit\n\n2\n\n6\n");
    EXPECT_NE(output.find("\nCHAT HISTORY:\nYou: hello\nBot: Hello Ann! Nice to meet you! \n"
                          "You: happy\nBot : Your positive energy is inspiring! Keep it up!\n"
                          "=================\n"),
              std::string::npos)
        << output;
}

TEST_F(Dialogue, ConversationFileHoldsBothSides) {
    runSession("Ann\n1\n1\nhello\ngreat\nquit\n\n4\nlog\n\n6\n");
    // The file has the history lines alone, without the heading and rule of the screen, and keeps
    // the space at the end of a reply.
    EXPECT_EQ(ScratchDir::read("log.txt"),
              testing::inTextMode("You: hello\nBot: Hello Ann! Nice to meet you! \nYou: great\n"
                                  "Bot : That's wonderful! I'm so happy for you! \n"));
}

TEST_F(Dialogue, EveryReplyTakesTheInjectedPause) {
    std::istringstream in("Ann\n1\n1\nhello\nbye\nquit\n\n6\n");
    std::ostringstream out;
    // Built directly in order to set the pause. Two replies at 100 ms give at least 200 ms; there
    // is no upper limit, so a slow machine cannot fail the test. The line quit gets no reply and
    // adds nothing.
    ChatApplication app(in, out, std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    app.run();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // The last "You: " shows that bye is answered but does not end the chat.
    EXPECT_NE(out.str().find("You: Bot: Hello Ann! Nice to meet you! \nYou: Bot: Goodbye Ann! "
                             "Take care! \nYou: "),
              std::string::npos);
}

TEST_F(Dialogue, BytesAbove127PassThroughUnchanged) {
    // The byte FF never occurs in valid UTF-8, so the line also covers text that cannot be
    // decoded. HELLO in capitals must still bring the greeting.
    const std::string line = "\xC3\xA9t\xC3\xA9 HELLO \xFF";
    const std::string output =
        runSession("\xC3\xA9va\n1\n1\n" + line + "\nquit\n\n4\nlog\n\n3\n\n6\n");
    const std::string reply = "Bot: Hello \xC3\xA9va! Nice to meet you! ";
    EXPECT_NE(output.find("You: " + reply + "\n"), std::string::npos) << output;
    EXPECT_EQ(ScratchDir::read("log.txt"),
              testing::inTextMode("You: " + line + "\n" + reply + "\n"));
    // The user's line has 4 words with its label, the lone FF byte being one of them, and the
    // reply has 7.
    EXPECT_NE(output.find("Total words: 11\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace verantis
