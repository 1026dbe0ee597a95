/*
 * Derives a bot that replies to greetings, questions and happy lines.
 */
#pragma once

#include "bots/chat_bot.h"

namespace verantis {

class SmartBot : public ChatBot {
  public:
    SmartBot();
    std::unique_ptr<Response> generateResponse(std::string input, User& user) override;
};

}  // namespace verantis
