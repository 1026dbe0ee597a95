/*
 * Derives a bot whose replies cover all five of the base's categories.
 */
#pragma once

#include "bots/chat_bot.h"

namespace verantis {

class FriendlyBot : public ChatBot {
  public:
    FriendlyBot();
    std::unique_ptr<Response> generateResponse(std::string input, User& user) override;
};

}  // namespace verantis
