#pragma once

#include <string_view>
#include <vector>

#include "console/key.h"

namespace verantis::testing {

// The keys of the line editor's test scripts.

// A key of its own name, Left or Home, with its modifiers.
Key named(Key::Name name, bool control = false, bool alt = false);
// Ctrl- or Alt- and a letter.
Key ctrl(char letter);
Key alt(char letter);
// Each character of `text` (UTF-8) typed, or pasted: a Tab or a line end in
// a paste is a pasted Tab or Enter.
std::vector<Key> typed(std::string_view text);
std::vector<Key> pasted(std::string_view text);

}  // namespace verantis::testing
