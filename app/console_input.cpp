#include "app/console_input.h"

#include <limits>

namespace verantis {

std::string ConsoleInput::readLine() {
    out.flush();
    std::string line;
    if (!std::getline(in, line)) {
        throw EndOfInput{};
    }
    return line;
}

std::optional<std::int32_t> ConsoleInput::readNumber() {
    out.flush();
    std::int32_t number = 0;
    if (in >> number) {
        in.get();
        return number;
    }
    if (in.eof()) {
        throw EndOfInput{};
    }
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return std::nullopt;
}

void ConsoleInput::waitForEnter() {
    out.flush();
    if (in.get() == std::istream::traits_type::eof()) {
        throw EndOfInput{};
    }
}

}  // namespace verantis
