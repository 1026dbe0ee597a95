/*
 * Builds the line to show from a kind's prefix and its text.
 */
#include "bots/response.h"

namespace verantis {

std::string TextResponse::format() const {
    return "Bot: " + text;
}

std::string HappyResponse::format() const {
    return "Bot : " + text;
}

}  // namespace verantis
