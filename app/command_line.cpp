#include "app/command_line.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace verantis {

namespace {

constexpr std::string_view usage =
    "Usage: verantis [--help] [--version]\n"
    "Chat in the console with one of two rule-based bots, FriendlyBot and SmartBot.\n"
    "\n"
    "Files, in the current folder:\n"
    "  <name>_data.txt   your message count, read at start, written by menu entry 5\n"
    "  <chosen>.txt      the conversation, written by menu entry 4\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "The manual: man verantis\n";

constexpr std::string_view version = "verantis " VERANTIS_VERSION
                                     "\n"
                                     "Copyright (C) 2026 verantis contributors\n"
                                     "License: MIT\n";

constexpr std::string_view tryHelp = "Try 'verantis --help' for more information.\n";

// Writes an answer and reports, as coreutils' close_stdout does, when it could
// not be written.
int answer(std::string_view text, std::ostream& out, std::ostream& err) {
    errno = 0;
    if (out << text << std::flush) {
        return 0;
    }
    // A stream that fails without a system error (as a failing Windows
    // console can) has no errno to name.
    const int error = errno;
    err << "verantis: write error: "
        << (error != 0 ? std::generic_category().message(error) : "no reason given") << std::endl;
    return 1;
}

int refuse(const std::string& complaint, std::ostream& err) {
    err << "verantis: " << complaint << '\n' << tryHelp << std::flush;
    return 2;
}

}  // namespace

std::optional<int> answerCommandLine(const std::vector<std::string_view>& arguments,
                                     std::ostream& out, std::ostream& err) {
    std::optional<std::string_view> firstOperand;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--") {
            if (i + 1 < arguments.size() && !firstOperand) {
                firstOperand = arguments[i + 1];
            }
            break;
        }
        if (argument.size() < 2 || argument.front() != '-') {
            // An operand; the options after it are still taken.
            firstOperand = firstOperand.value_or(argument);
            continue;
        }
        if (argument[1] != '-') {
            return refuse("invalid option -- '" + std::string(1, argument[1]) + "'", err);
        }
        const std::string_view name = argument.substr(2, argument.find('=') - 2);
        const bool hasValue = name.size() + 2 < argument.size();
        // A long option may be shortened to any prefix that names it alone;
        // no prefix of one of the two names is a prefix of the other.
        for (const std::string_view option : {"help", "version"}) {
            if (name.empty() || option.substr(0, name.size()) != name) {
                continue;
            }
            if (hasValue) {
                return refuse("option '--" + std::string(option) + "' doesn't allow an argument",
                              err);
            }
            return answer(option == "help" ? usage : version, out, err);
        }
        return refuse("unrecognized option '" + std::string(argument) + "'", err);
    }
    if (firstOperand) {
        return refuse("extra operand '" + std::string(*firstOperand) + "'", err);
    }
    return std::nullopt;
}

}  // namespace verantis
