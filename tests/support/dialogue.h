#pragma once

#include <string>

namespace verantis::testing {

// The fixed texts of the console dialogue, for building expected transcripts.
inline const std::string bannerRule(50, '=');

inline const std::string banner = "\n" + bannerRule + "\n" +
                                  "         VERANTIS \n"
                                  "         A Simple Chatbot Project\n" +
                                  bannerRule + "\n" +
                                  "\n This project demonstrates:\n"
                                  "Classes and Inheritance\n"
                                  "Polymorphism (Virtual functions)\n"
                                  "Templates and Vectors\n"
                                  "File I/O and Exception Handling\n"
                                  "Multi-threading and Smart Pointers\n"
                                  "Abstraction and Encapsulation\n" +
                                  bannerRule + "\n";

inline const std::string namePrompt = "\nEnter your name: ";

inline const std::string menu =
    "\nMAIN MENU\n1.  Chat with a bot\n2.  View chat history\n3.  View statistics\n"
    "4.  Save conversation\n5.  Save user data\n6.  Exit\nChoose (1-6): ";

inline const std::string pausePrompt = "\nPress Enter to continue...";

inline const std::string botChoices =
    "\n Choose your bot:\n1. FriendlyBot\n2. SmartBot\nSelect (1-2): ";

inline const std::string thanks = "Thanks for using the chatbot!\n";

// The opening a user sees up to the first menu: banner, name prompt, the load
// line and the greeting.
std::string opening(const std::string& name,
                    const std::string& loadLine = "No previous data found. Starting fresh!\n");

std::string chatHeader(const std::string& botName);

// The report of menu entry 3, for a run with both bots.
std::string statistics(const std::string& name, int yourMessages, int totalMessages,
                       int totalWords);

// Runs a whole session in-process with no reply pause and returns its output.
std::string runSession(const std::string& input);

// The output with every general reply replaced by "<general>", so that
// transcripts with random replies can be compared exactly.
std::string withGeneralRepliesMarked(std::string output);

}  // namespace verantis::testing
