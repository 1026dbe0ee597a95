/*
 * Builds the transcripts that tests expect and produces the real ones to compare them with.
 * runSession() feeds the whole input to the application through string streams, and
 * withGeneralRepliesMarked() then removes the random part of the result.
 */
#include "tests/support/dialogue.h"

#include <chrono>
#include <sstream>

#include "app/chat_application.h"

namespace verantis::testing {

std::string opening(const std::string& name, const std::string& loadLine) {
    return banner + namePrompt + loadLine + "Welcome, " + name + "!\n";
}

std::string chatHeader(const std::string& botName) {
    return "\nChatting with " + botName + "\nType 'quit' to go back to menu\n" +
           std::string(30, '-') + "\n";
}

// The counts are inserted as given, so the caller works out what the session should have added up
// to.
std::string statistics(const std::string& name, int yourMessages, int totalMessages,
                       int totalWords) {
    return "\nSTATISTICS\nUser: " + name + "\nYour messages: " + std::to_string(yourMessages) +
           "\nTotal messages: " + std::to_string(totalMessages) +
           "\nTotal words: " + std::to_string(totalWords) + "\nAvailable bots: 2\n";
}

std::string runSession(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    ChatApplication app(in, out, std::chrono::milliseconds(0));
    app.run();
    return out.str();
}

std::string withGeneralRepliesMarked(std::string output) {
    for (const char* reply : {"That's interesting!", "Tell me more!", "I see what you mean.",
                              "How does that make you feel?", "That's a great point!"}) {
        // The search resumes where the marker was just put; as "<general>" contains none of the
        // replies, the loop moves on and ends.
        for (std::size_t at = output.find(reply); at != std::string::npos;
             at = output.find(reply, at)) {
            output.replace(at, std::string_view(reply).size(), "<general>");
        }
    }
    return output;
}

}  // namespace verantis::testing
