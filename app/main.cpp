/*
 * Answers command-line options first and runs the chat only when there is nothing to answer. The
 * exit status is the option's own, 1 after an escaped error or a failed final flush, and otherwise
 * 0.
 */
#include <exception>
#include <iostream>

#include "app/chat_application.h"
#include "app/command_line.h"
#include "console/console_output.h"
#include "console/standard_input.h"

int main(int argc, char** argv) {
    const verantis::ConsoleOutput output;
    if (const auto status =
            verantis::answerCommandLine({argv + 1, argv + argc}, std::cout, std::cerr)) {
        return *status;
    }
    try {
        // Declared before app, which keeps a reference to its stream, and so destroyed after it.
        verantis::StandardInput input;
        verantis::ChatApplication app(input.stream(), std::cout,
                                      verantis::ChatApplication::defaultReplyPause,
                                      input.promptDrawer());
        app.run();
    } catch (const std::exception& e) {
        std::cout << "Critical Error: " << e.what() << std::endl;
        return 1;
    }
    // A run whose output was lost did not succeed.
    return std::cout.flush() ? 0 : 1;
}
