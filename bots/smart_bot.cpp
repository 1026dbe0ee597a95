/*
 * Gives a line a more formal reply, chosen by the first matching category after counting the
 * message; a line that matches none gets an analysing phrase and a general reply.
 */
#include "bots/smart_bot.h"

namespace verantis {

SmartBot::SmartBot() : ChatBot("SmartBot") {}

// Never tests "farewell" or "sad", and asks "question" before "happy".
std::unique_ptr<Response> SmartBot::generateResponse(std::string input, User& user) {
    user.incrementMessages();
    if (containsKeyword(input, "greeting")) {
        return std::make_unique<TextResponse>("Greetings, " + user.getName() +
                                              ". How may I assist you today?");
    }
    // The order matters for a line such as "what a good day": it matches here and never reaches
    // the happy test.
    if (containsKeyword(input, "question")) {
        return std::make_unique<TextResponse>("Excellent question! Let me process that... " +
                                              getRandomResponse());
    }
    if (containsKeyword(input, "happy")) {
        return std::make_unique<HappyResponse>("Your positive energy is inspiring! Keep it up!");
    }
    return std::make_unique<TextResponse>("I'm analyzing your message... " + getRandomResponse());
}

}  // namespace verantis
