/*
 * Counts the message on the user, then answers by the first category whose keyword occurs in the
 * line, or with a general reply when none does.
 */
#include "bots/friendly_bot.h"

namespace verantis {

FriendlyBot::FriendlyBot() : ChatBot("FriendlyBot") {}

std::unique_ptr<Response> FriendlyBot::generateResponse(std::string input, User& user) {
    user.incrementMessages();
    if (containsKeyword(input, "greeting")) {
        return std::make_unique<TextResponse>("Hello " + user.getName() + "! Nice to meet you! ");
    }
    // This must come before the happy test: "goodbye" contains "good" and would otherwise get the
    // happy reply.
    if (containsKeyword(input, "farewell")) {
        return std::make_unique<TextResponse>("Goodbye " + user.getName() + "! Take care! ");
    }
    if (containsKeyword(input, "happy")) {
        return std::make_unique<HappyResponse>("That's wonderful! I'm so happy for you! ");
    }
    if (containsKeyword(input, "sad")) {
        return std::make_unique<TextResponse>("I'm sorry to hear that. Want to talk about it? ");
    }
    if (containsKeyword(input, "question")) {
        return std::make_unique<TextResponse>("That's a great question! " + getRandomResponse());
    }
    return std::make_unique<TextResponse>(getRandomResponse());
}

}  // namespace verantis
