#include "app/console_input.h"

#include <limits>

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

std::string ConsoleInput::readLine() {
    out.flush();
    std::string line;
    if (!rethrowingFailures([&]() -> bool { return static_cast<bool>(std::getline(in, line)); })) {
        throw EndOfInput{};
    }
    return line;
}

std::optional<std::int32_t> ConsoleInput::readNumber() {
    out.flush();
    std::int32_t number = 0;
    if (rethrowingFailures([&]() -> bool { return static_cast<bool>(in >> number); })) {
        in.get();
        return number;
    }
    if (in.eof()) {
        throw EndOfInput{};
    }
    in.clear();
    rethrowingFailures(
        [&] { return &in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); });
    return std::nullopt;
}

void ConsoleInput::waitForEnter() {
    out.flush();
    if (rethrowingFailures([&] { return in.get(); }) == std::istream::traits_type::eof()) {
        throw EndOfInput{};
    }
}

}  // namespace verantis
