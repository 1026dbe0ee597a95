/*
 * Drives a ChatHistory of strings through appending, listing, counting and saving, and compares
 * its output and files with text written out here. Appended entries feed a running word total,
 * which is checked against fixed counts, against a count of word starts made in the test, and
 * against countWords going over the whole list. Listings go to a string stream, or to a stream
 * buffer that counts its writes. Saves go to disk and are read back, with the report line checked
 * as well as the content.
 */
#include "records/chat_history.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "tests/support/scratch_dir.h"
#include "tests/support/text_mode.h"

namespace verantis {
namespace {

using testing::ScratchDir;

TEST(WordCount, CountsRunsBetweenSpaces) {
    // Only the space byte separates words: tabs, NULs and bytes above 127 belong to the word
    // around them. The NUL case passes its length of 5, since a plain literal would end at the NUL
    // and leave "a", one word instead of two.
    const struct {
        const char* name;
        std::string entry;
        std::int32_t words;
    } cases[] = {
        {"empty", "", 0},
        {"spaces only", "     ", 0},
        {"one word", "x", 1},
        {"prefix and word", "You: hello", 2},
        {"two spaces between", "You: hi  there", 3},
        {"spaces at both ends", "  leading and trailing  ", 3},
        {"a tab is part of a word", "You: tab\tjoined", 2},
        {"a happy reply", "Bot : Your positive energy", 5},
        {"bytes above 127", "\xC3\xA9t\xC3\xA9 \xFF", 2},
        {"a NUL byte", std::string("a\0b c", 5), 2},
        {"a sentence", "You: good morning, how are you today?", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatHistory<std::string> history;
        history.addMessage(c.entry);
        EXPECT_EQ(history.getTotalWords(), c.words);
    }
}

// A word begins at each byte other than a space that has a space, or
// nothing, before it: counted that way, independently of the history's own
// counter, the running total must agree after any appends of any bytes.
TEST(WordCount, RunningTotalAgreesWithCountingWordStarts) {
    // The space is listed twice, so about one byte in five is a space and runs of several spaces
    // come up often. The last entries include bytes that are negative where char is signed.
    const char alphabet[] = {' ', ' ', 'a', 'Z', '\t', '\n', '\0', '\x80', '\xff', '!'};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    ChatHistory<std::string> history;
    std::int64_t expected = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string text(random() % 200, ' ');
        for (char& c : text) {
            c = alphabet[random() % sizeof alphabet];
        }
        // The count starts afresh for each entry: the first byte of an entry begins a word even if
        // the entry before it ended without a space.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) {
                ++expected;
            }
        }
        history.addMessage(text);
        // An assertion that stops the test, because one wrong entry would leave the total wrong in
        // every later round; the entry printed is the one that caused it.
        ASSERT_EQ(history.getTotalWords(), expected) << ::testing::PrintToString(text);
    }
    EXPECT_EQ(ChatHistory<std::string>::countWords(history.getAllMessages(), 0), expected);
}

TEST(ChatHistory, EmptyHistory) {
    ScratchDir scratch;
    ChatHistory<std::string> history;
    std::ostringstream out;
    history.displayHistory(out);
    history.saveToFile("empty", out);
    EXPECT_EQ(out.str(), "\nCHAT HISTORY:\n=================\nConversation saved to empty.txt\n");
    // No entries give a file of no bytes, without even a line end.
    EXPECT_EQ(ScratchDir::read("empty.txt"), "");
    EXPECT_EQ(history.getMessageCount(), 0);
    EXPECT_EQ(history.getTotalWords(), 0);
}

TEST(ChatHistory, ListsAndSavesEntriesInOrder) {
    ScratchDir scratch;
    ChatHistory<std::string> history;
    history.addMessage("You: hello");
    history.addMessage("Bot: Hello Ann! Nice to meet you! ");
    history.addMessage("You: \xE4\xBD\xA0 \x01");
    std::ostringstream out;
    history.displayHistory(out);
    EXPECT_EQ(out.str(),
              "\nCHAT HISTORY:\nYou: hello\nBot: Hello Ann! Nice to meet you! \nYou: \xE4\xBD\xA0 "
              "\x01\n=================\n");
    EXPECT_EQ(history.getMessageCount(), 3);
    // The trailing space of the second entry adds no word, and the control byte that ends the
    // third counts as one.
    EXPECT_EQ(history.getTotalWords(), 2 + 7 + 3);
    EXPECT_EQ(history.getAllMessages().size(), 3U);

    std::ostringstream saved;
    // The suffix is added to an empty name too, which gives a file called ".txt".
    history.saveToFile("", saved);
    EXPECT_EQ(saved.str(), "Conversation saved to .txt\n");
    EXPECT_EQ(ScratchDir::read(".txt"),
              testing::inTextMode(
                  "You: hello\nBot: Hello Ann! Nice to meet you! \nYou: \xE4\xBD\xA0 \x01\n"));
}

// Collects what is written, and counts the calls that write it: with no
// buffer of its own, every write of the stream reaches it.
class CountingBuffer : public std::streambuf {
  public:
    std::string written;
    int calls = 0;

  protected:
    std::streamsize xsputn(const char* bytes, std::streamsize size) override {
        ++calls;
        written.append(bytes, static_cast<std::size_t>(size));
        // Returning less than size would tell the stream that the write failed, and it would stop
        // writing.
        return size;
    }
    int_type overflow(int_type ch) override {
        ++calls;
        written.push_back(traits_type::to_char_type(ch));
        return ch;
    }
};

// A listing of several blocks, with lines of many sizes and some longer than
// a block, comes out whole and in order, in about one write per block.
TEST(ChatHistory, LongListingGoesOutInBlocks) {
    ChatHistory<std::string> history;
    std::string expected = "\nCHAT HISTORY:\n";
    for (std::size_t i = 0; i < 20'000; ++i) {
        std::string entry = "You: " + std::to_string(i) + " ";
        // Four entries, at 0, 5000, 10000 and 15000, are longer than a block; they are the 4 in
        // the limit on calls below. The others get 0 to 96 filler bytes.
        entry.append(i % 5000 == 0 ? ChatHistory<std::string>::viewBlock + i : i % 97, 'x');
        // The expected text must be extended before the entry is moved into the history, which
        // leaves its content unspecified.
        expected += entry + "\n";
        history.addMessage(std::move(entry));
    }
    expected += "=================\n";
    CountingBuffer buffer;
    std::ostream out(&buffer);
    history.displayHistory(out);
    // Compared outside EXPECT_EQ so that a mismatch does not print both long texts.
    EXPECT_TRUE(buffer.written == expected) << "the listing differs";
    // The heading and the end line with their line ends, a write per block,
    // and two for each long line (the block before it, and the line).
    EXPECT_LE(
        buffer.calls,
        4 + 1 + 2 * 4 + static_cast<int>(expected.size() / ChatHistory<std::string>::viewBlock));
}

TEST(ChatHistory, SavingTwiceKeepsOnlySecondContent) {
    ScratchDir scratch;
    ChatHistory<std::string> history;
    // The first file must be much longer than the second, so that any of its content left behind
    // by the second save would show.
    for (int i = 0; i < 5000; ++i) {
        history.addMessage("You: a long line that makes the first file larger " +
                           std::to_string(i));
    }
    std::ostringstream out;
    history.saveToFile("log", out);
    ChatHistory<std::string> shorter;
    shorter.addMessage("You: short");
    shorter.saveToFile("log", out);
    EXPECT_EQ(ScratchDir::read("log.txt"), testing::inTextMode("You: short\n"));
    EXPECT_EQ(scratch.listing(), "log.txt\n");
}

TEST(ChatHistory, FileNameIsAPathButNeverCutShort) {
    ScratchDir scratch;
    std::filesystem::create_directory("logs");
    std::filesystem::create_directory("taken.txt");
    // A name cut at its NUL byte would be "a", without the suffix: this file would then be
    // overwritten, and its unchanged content shows that it was not.
    ScratchDir::write("a", "keep\n");
    ChatHistory<std::string> history;
    history.addMessage("You: hi");
    std::ostringstream out;
    history.saveToFile("logs/today", out);
    // The folder is not created for the save, as the listing at the end confirms.
    history.saveToFile("missing/today", out);
    // The suffix makes this "taken.txt", which is a folder here and must stay one.
    history.saveToFile("taken", out);
    history.saveToFile(std::string("a\0b", 3), out);
    EXPECT_EQ(out.str(),
              "Conversation saved to logs/today.txt\n"
              "Error saving conversation: Cannot save conversation\n"
              "Error saving conversation: Cannot save conversation\n"
              "Error saving conversation: Cannot save conversation\n");
    EXPECT_EQ(ScratchDir::read("logs/today.txt"), testing::inTextMode("You: hi\n"));
    EXPECT_EQ(ScratchDir::read("a"), "keep\n");
    EXPECT_EQ(scratch.listing(), "a\nlogs\nlogs/today.txt\ntaken.txt\n");
}

TEST(ChatHistory, CountWordsFromIndex) {
    // The entries hold 2, 1, 0 and 3 words, so from index 1 the count is 1 + 0 + 3 = 4. An index
    // at the end, past it or below zero counts nothing.
    ChatHistory<std::string>::List list{"one two", "three", "", "four five six"};
    const struct {
        std::int32_t index;
        std::int32_t words;
    } cases[] = {{0, 6}, {1, 4}, {3, 3}, {4, 0}, {100, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ChatHistory<std::string>::countWords(list, c.index), c.words);
    }
}

TEST(ChatHistory, CountsAMillionEntriesWithoutDeepRecursion) {
    ChatHistory<std::string> history;
    // A count that called itself once per entry could run out of stack at this length.
    for (int i = 0; i < 1'000'000; ++i) {
        history.addMessage("You: two words");
    }
    EXPECT_EQ(history.getMessageCount(), 1'000'000);
    EXPECT_EQ(history.getTotalWords(), 3'000'000);
    EXPECT_EQ(ChatHistory<std::string>::countWords(history.getAllMessages(), 0), 3'000'000);
}

}  // namespace
}  // namespace verantis
