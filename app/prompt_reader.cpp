#include "app/prompt_reader.h"

#include <limits>

namespace verantis {

PromptReader::PromptReader(std::istream& input, std::ostream& output, PromptDrawer* promptDrawer)
    : in(input), out(output), drawer(promptDrawer) {
    in.exceptions(in.exceptions() | std::ios::badbit);
}

template <typename Read>
auto PromptReader::guarded(Read read) {
    try {
        return read();
    } catch (...) {
        in.clear();
        throw;
    }
}

void PromptReader::showPrompt(std::string_view prompt, PromptKind kind) {
    // The editor draws only when it is asked for a line; with part of a line
    // still unread, the prompt is written here, as on a pipe.
    const bool drawerDraws = drawer != nullptr && in.rdbuf()->in_avail() <= 0;
    const std::size_t newline = prompt.rfind('\n');
    std::size_t lastLine = prompt.size();
    if (drawerDraws) {
        lastLine = newline == std::string_view::npos ? 0 : newline + 1;
    }
    out << prompt.substr(0, lastLine);
    out.flush();
    if (drawer != nullptr) {
        drawer->setPrompt(std::string(prompt.substr(lastLine)), kind);
    }
}

std::string PromptReader::readLine(std::string_view prompt, PromptKind kind) {
    showPrompt(prompt, kind);
    std::string line;
    if (!guarded([&] { return static_cast<bool>(std::getline(in, line)); })) {
        throw EndOfInput{};
    }
    return line;
}

std::optional<std::int32_t> PromptReader::readNumber(std::string_view prompt, PromptKind kind) {
    showPrompt(prompt, kind);
    guarded([&] { in >> std::ws; });
    if (in.eof()) {
        throw EndOfInput{};
    }
    std::int32_t number = 0;
    if (guarded([&] { return static_cast<bool>(in >> number); })) {
        guarded([&] { in.get(); });
        return number;
    }
    // An entry that is not a number, also as the last bytes of the input: the
    // end, if that is what stopped it, is met by the next read.
    in.clear();
    guarded([&] { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); });
    return std::nullopt;
}

void PromptReader::waitForEnter(std::string_view prompt) {
    showPrompt(prompt, PromptKind::Pause);
    if (guarded([&] { return in.get(); }) == std::istream::traits_type::eof()) {
        throw EndOfInput{};
    }
}

}  // namespace verantis
