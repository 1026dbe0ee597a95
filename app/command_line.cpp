#include "app/command_line.h"

#include <string>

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

}  // namespace

std::optional<int> answerCommandLine(const std::vector<std::string_view>& arguments,
                                     std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        return std::nullopt;
    }
    // As in getopt: options are taken in order and the first one answers.
    const std::string_view first = arguments.front();
    if (first == "--help") {
        out << usage << std::flush;
        return 0;
    }
    if (first == "--version") {
        out << "verantis " << VERANTIS_VERSION << std::endl;
        return 0;
    }
    const bool looksLikeOption = first.size() > 1 && first.front() == '-';
    err << "verantis: " << (looksLikeOption ? "unrecognized option '" : "unexpected argument '")
        << first << "'\nTry 'verantis --help' for more information." << std::endl;
    return 2;
}

}  // namespace verantis
