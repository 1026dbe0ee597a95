#include "console/display_width.h"

namespace verantis {

namespace {

// The character that starts at `at`, decoded from UTF-8, and how many bytes
// it takes; a byte that starts none is one byte long and no character.
struct Decoded {
    char32_t character = 0;
    std::size_t length = 1;
    bool valid = false;
};

Decoded decodeAt(std::string_view utf8, std::size_t at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t character = 0;
    char32_t smallest = 0;  // below it, the encoding is an overlong one
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        character = lead & 0x1FU;
        smallest = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        character = lead & 0x0FU;
        smallest = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        character = lead & 0x07U;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (utf8.size() - at < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[at + i]);
        if ((next & 0xC0U) != 0x80U) {
            return {};
        }
        character = (character << 6U) | (next & 0x3FU);
    }
    if (character < smallest || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF)) {
        return {};
    }
    return {character, length, true};
}

}  // namespace

std::size_t displayWidth(std::string_view utf8) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const Decoded decoded = decodeAt(utf8, at);
        const int width = decoded.valid ? characterWidth(decoded.character) : -1;
        columns += width < 0 ? 1 : static_cast<std::size_t>(width);
        at += decoded.length;
    }
    return columns;
}

}  // namespace verantis
