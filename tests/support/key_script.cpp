/*
 * Builds the key events that a test feeds to the line editor, from plain text and modifiers.
 * pasted starts from what typed gives and rewrites it.
 */
#include "tests/support/key_script.h"

#include "console/unicode_text.h"

namespace verantis::testing {

Key named(Key::Name name, bool control, bool alt) {
    Key key;
    key.name = name;
    key.control = control;
    key.alt = alt;
    return key;
}

Key ctrl(char letter) {
    Key key;
    key.name = Key::Name::Character;
    key.character = static_cast<char32_t>(letter);
    key.control = true;
    return key;
}

Key alt(char letter) {
    Key key;
    key.name = Key::Name::Character;
    key.character = static_cast<char32_t>(letter);
    key.alt = true;
    return key;
}

// Gives one key per code point, not per cluster: an e followed by a combining acute is two keys. A
// Tab or a line end stays a Character key here.
std::vector<Key> typed(std::string_view text) {
    std::vector<Key> keys;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = decodeUtf8(text, at);
        Key key;
        key.name = Key::Name::Character;
        key.character = character.codePoint;
        keys.push_back(key);
        at += character.length;
    }
    return keys;
}

std::vector<Key> pasted(std::string_view text) {
    std::vector<Key> keys = typed(text);
    for (Key& key : keys) {
        if (key.character == U'\t') {
            key = named(Key::Name::Tab);
        } else if (key.character == U'\n') {
            key = named(Key::Name::Enter);
        }
        // Set last, as named returns a new key that does not carry the paste mark.
        key.pasted = true;
    }
    return keys;
}

}  // namespace verantis::testing
