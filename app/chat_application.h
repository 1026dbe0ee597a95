#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/prompt_reader.h"
#include "bots/chat_bot.h"
#include "console/prompt_drawer.h"
#include "records/chat_history.h"
#include "records/user.h"

namespace verantis {

// The whole interactive program: banner, name prompt, main menu, chats and
// statistics. All dialogue goes through the streams it is given; the pause
// before each bot reply is injected so that tests can run at full speed.
class ChatApplication {
  public:
    static constexpr std::chrono::milliseconds defaultReplyPause{500};

    // `drawer`, where given, draws the last line of each prompt (a line
    // editor reading `input`).
    ChatApplication(std::istream& input, std::ostream& output,
                    std::chrono::milliseconds pause = defaultReplyPause,
                    PromptDrawer* drawer = nullptr);

    ChatApplication(const ChatApplication&) = delete;
    ChatApplication& operator=(const ChatApplication&) = delete;

    // Runs until the user chooses Exit or the input ends. Errors of a menu
    // action are reported and the menu goes on; only errors of the start-up
    // dialogue escape.
    void run();

  private:
    void initializeBots();
    void displayWelcome();
    void setupUser();
    void displayMenu();
    void dispatch(std::int32_t choice);
    void saveConversation();
    void showBotChoices();
    void chatWithBot();
    // Has the bot answer `input` on a worker thread of its own and waits for
    // it. The worker records and prints the reply; whatever it throws is
    // rethrown here, after the join.
    void replyOnWorker(std::size_t botIndex, const std::string& input);
    void showStatistics();

    std::ostream& out;
    PromptReader console;
    std::chrono::milliseconds replyPause;

    std::vector<std::unique_ptr<ChatBot>> bots;
    std::unique_ptr<User> currentUser;
    ChatHistory<std::string> history;
    bool running = true;
};

}  // namespace verantis
