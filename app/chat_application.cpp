/*
 * Runs the dialogue from banner to exit. The constructor fills the bot list; run then reads the
 * user's name once and repeats menu, choice and action until a flag is cleared or the input ends.
 * A chat records each line to be answered, hands it to a worker thread and waits for that thread
 * before asking for more. The two threads therefore share history, user and output without a lock,
 * taking turns.
 */
#include "app/chat_application.h"

#include <exception>
#include <stdexcept>
#include <thread>

#include "bots/friendly_bot.h"
#include "bots/smart_bot.h"

namespace verantis {

namespace {

const std::string bannerRule(50, '=');

}  // namespace

// Both streams and the drawer are held by reference or pointer, so they must outlive this object.
// PromptReader also adds badbit to the exception mask of the caller's input.
ChatApplication::ChatApplication(std::istream& input, std::ostream& output,
                                 std::chrono::milliseconds pause, PromptDrawer* drawer)
    : out(output), console(input, output, drawer), replyPause(pause) {
    initializeBots();
}

// The order here sets the numbers the user types: FriendlyBot is 1, SmartBot is 2. The list, the
// prompt and the range check all follow the vector's size.
void ChatApplication::initializeBots() {
    bots.push_back(std::make_unique<FriendlyBot>());
    bots.push_back(std::make_unique<SmartBot>());
}

void ChatApplication::run() {
    try {
        displayWelcome();
        // Must come before the loop: statistics and saving dereference currentUser, which is null
        // until here.
        setupUser();
        while (running) {
            try {
                displayMenu();
                // An unreadable entry such as "abc" becomes 0, which no case matches, so it is
                // answered like 7: "Invalid choice!".
                dispatch(console.readNumber("Choose (1-6): ", PromptKind::MenuChoice).value_or(0));
                if (running) {
                    console.waitForEnter("\nPress Enter to continue...");
                }
            } catch (const std::exception& e) {
                out << "Error: " << e.what() << std::endl;
            }
        }
    } catch (const EndOfInput&) {
        // Nothing more to read: the run ends as after Exit.
    }
}

void ChatApplication::displayWelcome() {
    out << "\n" << bannerRule << std::endl;
    out << "         VERANTIS " << std::endl;
    out << "         A Simple Chatbot Project" << std::endl;
    out << bannerRule << std::endl;
    out << "\n This project demonstrates:" << std::endl;
    out << "Classes and Inheritance" << std::endl;
    out << "Polymorphism (Virtual functions)" << std::endl;
    out << "Templates and Vectors" << std::endl;
    out << "File I/O and Exception Handling" << std::endl;
    out << "Multi-threading and Smart Pointers" << std::endl;
    out << "Abstraction and Encapsulation" << std::endl;
    out << bannerRule << std::endl;
}

void ChatApplication::setupUser() {
    std::string name = console.readLine("\nEnter your name: ", PromptKind::Name);
    if (name.empty()) {
        name = "Guest";
    }
    currentUser = std::make_unique<User>(name);
    currentUser->loadUserData(out);
    out << "Welcome, " << name << "!" << std::endl;
}

void ChatApplication::displayMenu() {
    out << "\nMAIN MENU" << std::endl;
    out << "1.  Chat with a bot" << std::endl;
    out << "2.  View chat history" << std::endl;
    out << "3.  View statistics" << std::endl;
    out << "4.  Save conversation" << std::endl;
    out << "5.  Save user data" << std::endl;
    out << "6.  Exit" << std::endl;
}

void ChatApplication::dispatch(std::int32_t choice) {
    switch (choice) {
        case 1:
            chatWithBot();
            break;
        case 2:
            history.displayHistory(out);
            break;
        case 3:
            showStatistics();
            break;
        case 4:
            saveConversation();
            break;
        case 5:
            currentUser->saveUserData(out);
            break;
        case 6:
            out << "Thanks for using the chatbot!" << std::endl;
            running = false;
            break;
        default:
            out << "Invalid choice!" << std::endl;
            break;
    }
}

void ChatApplication::saveConversation() {
    // The name is read before saveToFile starts, so if the input ends here, nothing is saved.
    history.saveToFile(console.readLine("Enter filename: ", PromptKind::FileName), out);
}

void ChatApplication::showBotChoices() {
    out << "\n Choose your bot:" << std::endl;
    for (std::size_t i = 0; i < bots.size(); ++i) {
        out << i + 1 << ". " << bots[i]->getName() << std::endl;
    }
}

void ChatApplication::chatWithBot() {
    try {
        showBotChoices();
        const std::string prompt = "Select (1-" + std::to_string(bots.size()) + "): ";
        const std::int32_t choice = console.readNumber(prompt, PromptKind::BotChoice).value_or(0);
        // With two bots, entry 2 passes and becomes index 1; 3 is refused, and so is 0, which also
        // stands for an unreadable entry.
        if (choice < 1 || static_cast<std::size_t>(choice) > bots.size()) {
            throw std::runtime_error("Invalid bot choice");
        }
        const std::size_t botIndex = static_cast<std::size_t>(choice) - 1;
        const std::string botName = bots[botIndex]->getName();
        out << "\nChatting with " << botName << std::endl;
        out << "Type 'quit' to go back to menu" << std::endl;
        out << std::string(30, '-') << std::endl;

        std::string input;
        while (true) {
            input = console.readLine("You: ", PromptKind::ChatLine);
            // Exact match: "Quit" goes to the bot as a message.
            if (input == "quit") {
                break;
            }
            if (input.empty()) {
                continue;
            }
            // Recorded before the worker starts, so the question precedes its answer; if the reply
            // fails, the question stays in the history alone.
            history.addMessage("You: " + input);
            replyOnWorker(botIndex, input);
        }
    } catch (const std::exception& e) {
        // The handler lies outside the loop, so one failed reply ends the chat, not just that
        // turn.
        out << "Error: " << e.what() << std::endl;
    }
}

void ChatApplication::replyOnWorker(std::size_t botIndex, const std::string& input) {
    std::exception_ptr failure;
    // input and failure are captured by reference, which holds only because the join below comes
    // before either can go out of scope.
    std::thread responseThread([this, botIndex, &input, &failure] {
        try {
            const std::unique_ptr<Response> response =
                bots[botIndex]->generateResponse(input, *currentUser);
            const std::string responseText = response->format();
            history.addMessage(responseText);
            std::this_thread::sleep_for(replyPause);
            out << responseText << std::endl;
        } catch (...) {
            // An escaping exception would terminate the program; the chat
            // reports it instead, once the worker has ended.
            failure = std::current_exception();
        }
    });
    // After the join, the worker's writes to failure and history are visible to this thread.
    responseThread.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ChatApplication::showStatistics() {
    out << "\nSTATISTICS" << std::endl;
    out << "User: " << currentUser->getName() << std::endl;
    out << "Your messages: " << currentUser->getMessageCount() << std::endl;
    // Counts both sides: an answered line adds two entries.
    out << "Total messages: " << history.getMessageCount() << std::endl;
    out << "Total words: " << history.getTotalWords() << std::endl;
    out << "Available bots: " << bots.size() << std::endl;
}

}  // namespace verantis
