#include "app/console_input.h"

#include <limits>

#include "app/edited_input.h"

namespace verantis {

template <typename Read>
auto ConsoleInput::rethrowingFailures(Read read) {
    const std::ios::iostate mask = in.exceptions();
    try {
        in.exceptions(mask | std::ios::badbit);
        auto result = read();
        in.exceptions(mask);
        return result;
    } catch (...) {
        in.clear();
        in.exceptions(mask);
        throw;
    }
}

void ConsoleInput::showPrompt(std::string_view prompt, PromptKind kind) {
    auto* editor = dynamic_cast<EditedInput*>(in.rdbuf());
    // The editor draws only when it is asked for a line; with part of a line
    // still unread, the prompt is written here, as on a pipe.
    const bool editorDraws = editor != nullptr && in.rdbuf()->in_avail() <= 0;
    const std::size_t newline = prompt.rfind('\n');
    std::size_t lastLine = prompt.size();
    if (editorDraws) {
        lastLine = newline == std::string_view::npos ? 0 : newline + 1;
    }
    out << prompt.substr(0, lastLine);
    out.flush();
    if (editor != nullptr) {
        editor->setPrompt(std::string(prompt.substr(lastLine)), kind);
    }
}

std::string ConsoleInput::readLine(std::string_view prompt, PromptKind kind) {
    showPrompt(prompt, kind);
    std::string line;
    if (!rethrowingFailures([&]() -> bool { return static_cast<bool>(std::getline(in, line)); })) {
        throw EndOfInput{};
    }
    return line;
}

std::optional<std::int32_t> ConsoleInput::readNumber(std::string_view prompt, PromptKind kind) {
    showPrompt(prompt, kind);
    rethrowingFailures([&] { return &(in >> std::ws); });
    if (in.eof()) {
        throw EndOfInput{};
    }
    std::int32_t number = 0;
    if (rethrowingFailures([&]() -> bool { return static_cast<bool>(in >> number); })) {
        in.get();
        return number;
    }
    // An entry that is not a number, also as the last bytes of the input: the
    // end, if that is what stopped it, is met by the next read.
    in.clear();
    rethrowingFailures(
        [&] { return &in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); });
    return std::nullopt;
}

void ConsoleInput::waitForEnter(std::string_view prompt) {
    showPrompt(prompt, PromptKind::Pause);
    if (rethrowingFailures([&] { return in.get(); }) == std::istream::traits_type::eof()) {
        throw EndOfInput{};
    }
}

}  // namespace verantis
