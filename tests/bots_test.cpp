/*
 * Sends lines through generateResponse and judges the Response by its formatted text, which shows
 * both its kind and the branch that chose it. The two table tests hand their cases to expectReply,
 * which makes a new User for each case so that the message count starts at zero. A random ending
 * is looked up in generalReplies, the same set that the random draw test has to fill. The keyword
 * tests call the search and its table directly.
 */
#include <gtest/gtest.h>

#include <set>
#include <type_traits>

#include "bots/friendly_bot.h"
#include "bots/response.h"
#include "bots/smart_bot.h"

namespace verantis {
namespace {

// Replies are released through the base pointer.
static_assert(std::has_virtual_destructor_v<Response>);

const std::set<std::string> generalReplies{"That's interesting!", "Tell me more!",
                                           "I see what you mean.", "How does that make you feel?",
                                           "That's a great point!"};

TEST(Response, FormatsPrefixAndTextUnchanged) {
    const std::unique_ptr<Response> text = std::make_unique<TextResponse>("Hi there!  ");
    const std::unique_ptr<Response> happy = std::make_unique<HappyResponse>("Yay ");
    EXPECT_EQ(text->format(), "Bot: Hi there!  ");
    EXPECT_EQ(happy->format(), "Bot : Yay ");
    EXPECT_EQ(TextResponse("").format(), "Bot: ");
    EXPECT_EQ(HappyResponse("").format(), "Bot : ");
}

enum class Kind { Text, Happy };

struct ReplyCase {
    std::string line;
    Kind kind;
    // What must follow the prefix, trailing space included. It is the whole rest of the reply
    // unless endsWithGeneralReply is true; then a general reply comes straight after it.
    std::string text;
    bool endsWithGeneralReply;
};

void expectReply(ChatBot& bot, const ReplyCase& c) {
    SCOPED_TRACE(bot.getName() + " <- \"" + c.line + "\"");
    User ann("Ann");
    const std::unique_ptr<Response> reply = bot.generateResponse(c.line, ann);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(ann.getMessageCount(), 1);
    // The kind shows in the prefix: "Bot : " for a happy reply.
    const std::string prefix = c.kind == Kind::Happy ? "Bot : " : "Bot: ";
    const std::string shown = reply->format();
    if (!c.endsWithGeneralReply) {
        EXPECT_EQ(shown, prefix + c.text);
        return;
    }
    // This must pass first: it also proves that shown is long enough for substr. For "where is
    // it?" the cut is at 5 + 25 = 30.
    ASSERT_EQ(shown.rfind(prefix + c.text, 0), 0U) << shown;
    EXPECT_EQ(generalReplies.count(shown.substr(prefix.size() + c.text.size())), 1U) << shown;
}

// A line may fit several categories, and the order decides. "this is bad" greets through the "hi"
// in "this", "goodbye" also matches happy but is a farewell, and "what a great day" is happy
// before it is a question.
TEST(FriendlyBot, RepliesByItsPriorityTable) {
    const std::string greeting = "Hello Ann! Nice to meet you! ";
    const ReplyCase cases[] = {
        {"hello", Kind::Text, greeting, false},
        {"HELLO THERE", Kind::Text, greeting, false},
        {"this is bad", Kind::Text, greeting, false},
        {"good morning", Kind::Text, greeting, false},
        {"goodbye", Kind::Text, "Goodbye Ann! Take care! ", false},
        {"see you later", Kind::Text, "Goodbye Ann! Take care! ", false},
        {"what a great day", Kind::Happy, "That's wonderful! I'm so happy for you! ", false},
        {"I feel awful", Kind::Text, "I'm sorry to hear that. Want to talk about it? ", false},
        {"my badge", Kind::Text, "I'm sorry to hear that. Want to talk about it? ", false},
        {"where is it?", Kind::Text, "That's a great question! ", true},
        {"show me", Kind::Text, "That's a great question! ", true},
        {"\xC4\xB0stanbul \xFF", Kind::Text, "", true},
        {"", Kind::Text, "", true},
        {"zzz", Kind::Text, "", true},
    };
    FriendlyBot bot;
    for (const ReplyCase& c : cases) {
        expectReply(bot, c);
    }
}

TEST(SmartBot, RepliesByItsPriorityTable) {
    const std::string analyzing = "I'm analyzing your message... ";
    const ReplyCase cases[] = {
        {"hello", Kind::Text, "Greetings, Ann. How may I assist you today?", false},
        {"HELLO, how are you", Kind::Text, "Greetings, Ann. How may I assist you today?", false},
        {"goodbye", Kind::Happy, "Your positive energy is inspiring! Keep it up!", false},
        {"what a great day", Kind::Text, "Excellent question! Let me process that... ", true},
        {"AWESOME", Kind::Happy, "Your positive energy is inspiring! Keep it up!", false},
        {"I feel awful", Kind::Text, analyzing, true},
        {"see you", Kind::Text, analyzing, true},
        {"", Kind::Text, analyzing, true},
    };
    SmartBot bot;
    for (const ReplyCase& c : cases) {
        expectReply(bot, c);
    }
}

TEST(ChatBot, ReplyUsesTheNameAtCallTimeAndCountsEveryCall) {
    User max("Max Power");
    FriendlyBot friendly;
    SmartBot smart;
    EXPECT_EQ(friendly.generateResponse("hi", max)->format(),
              "Bot: Hello Max Power! Nice to meet you! ");
    EXPECT_EQ(smart.generateResponse("great", max)->format(),
              "Bot : Your positive energy is inspiring! Keep it up!");
    // Both bots were given the same User, so one call to each makes 2.
    EXPECT_EQ(max.getMessageCount(), 2);
}

TEST(ChatBot, KeywordTestIsCaseFoldedSubstringSearch) {
    // A keyword may sit inside a word, as "how" does in "show", but a phrase must match space for
    // space. The input split into two literals needs the split: E is a hex digit and would become
    // part of the escape.
    const struct {
        const char* input;
        const char* category;
        bool expected;
    } cases[] = {
        {"HELLO THERE", "greeting", true},
        {"This is fine", "greeting", true},
        {"show", "question", true},
        {"goodbye", "happy", true},
        {"badge", "sad", true},
        {"good  morning", "greeting", false},
        {"Good Morning", "greeting", true},
        {"", "greeting", false},
        {"\xC8\xC9LLO", "greeting", false},
        {"WHY?!", "question", true},
        {"h e l l o", "greeting", false},
        {"SEE YOU", "farewell", true},
        // Only ASCII letters are folded: a byte above 127 is never a letter.
        {"\xC8"
         "ELLO",
         "greeting", false},
        {"\xC8HELLO\xFF", "greeting", true},
    };
    FriendlyBot bot;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input) + " / " + c.category);
        EXPECT_EQ(bot.containsKeyword(c.input, c.category), c.expected);
    }
}

TEST(ChatBot, UnknownCategoryIsAddedEmptyAndYieldsFalse) {
    FriendlyBot bot;
    SmartBot other;
    // A copy taken before the lookup, because the lookup itself adds the missing category. The
    // other bot's table must still equal it: one bot's addition may not reach another.
    const ChatBot::KeywordTable before = bot.getKeywords();
    EXPECT_FALSE(bot.containsKeyword("hello weather", "weather"));
    ChatBot::KeywordTable expected = before;
    expected["weather"] = {};
    EXPECT_EQ(bot.getKeywords(), expected);
    EXPECT_EQ(other.getKeywords(), before);
    EXPECT_TRUE(bot.containsKeyword("hello", "greeting"));
}

TEST(ChatBot, RandomReplyDrawsAllFiveAndNothingElse) {
    SmartBot bot;
    std::set<std::string> seen;
    // The loop stops once five different replies were seen. At equal odds, a given reply would be
    // missed in 2000 draws with a chance of 0.8 to the power 2000.
    for (int i = 0; i < 2000 && seen.size() < generalReplies.size(); ++i) {
        const std::string reply = bot.getRandomResponse();
        ASSERT_EQ(generalReplies.count(reply), 1U) << reply;
        seen.insert(reply);
    }
    EXPECT_EQ(seen, generalReplies);
}

}  // namespace
}  // namespace verantis
