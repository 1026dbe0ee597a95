/*
 * Supplies what the bots share: sorting a line by keyword and falling back on a general reply.
 * Construction fills both tables, so derived bots can use them at once. Matching folds the line to
 * lower case and searches it for the words of one category.
 */
#include "bots/chat_bot.h"

#include <random>

namespace verantis {

ChatBot::ChatBot(std::string botName) : name(std::move(botName)) {
    initializeKeywords();
    initializeResponses();
}

void ChatBot::initializeKeywords() {
    // Keywords must be lower case, since only the input is folded before the search.
    keywords["greeting"] = {"hello", "hi", "hey", "good morning"};
    keywords["farewell"] = {"bye", "goodbye", "see you"};
    keywords["happy"] = {"good", "great", "awesome", "happy", "excellent"};
    keywords["sad"] = {"bad", "terrible", "sad", "awful"};
    keywords["question"] = {"what", "how", "why", "when", "where"};
}

void ChatBot::initializeResponses() {
    responses.push_back("That's interesting!");
    responses.push_back("Tell me more!");
    responses.push_back("I see what you mean.");
    responses.push_back("How does that make you feel?");
    responses.push_back("That's a great point!");
}

bool ChatBot::containsKeyword(std::string input, std::string category) {
    // Locale-free on purpose: only A to Z are folded, every other byte stays.
    for (char& c : input) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (const std::string& keyword : keywords[category]) {
        if (input.find(keyword) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string ChatBot::getRandomResponse() const {
    if (responses.empty()) {
        return "I'm not sure what to say.";
    }
    std::random_device rd;
    std::mt19937 gen(rd());
    // Both bounds are inclusive: five replies give 0 to 4, and the empty list, which would give
    // -1, has already returned.
    std::uniform_int_distribution<int> dis(0, static_cast<int>(responses.size()) - 1);
    return responses[static_cast<std::size_t>(dis(gen))];
}

}  // namespace verantis
