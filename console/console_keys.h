#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "console/key.h"

namespace verantis {

// A Windows console's input records as the editor's keys: the same keys a
// terminal's bytes give (KeyDecoder), so that every key does the same on
// every platform. Keys are named by their virtual key, text by the character
// the console typed for it, so that the keyboard's layout (AltGr included)
// is the console's.
class ConsoleKeys {
  public:
    // The keys that one record gives: none for a release, a modifier pressed
    // alone, the first half of a surrogate pair or an event the editor has
    // no use for (mouse, focus, menu); as many as its repeat count for a
    // held key.
    std::vector<Key> take(const INPUT_RECORD& record);

  private:
    std::vector<Key> take(const KEY_EVENT_RECORD& event);
    // The key a press gives; none for the first half of a surrogate pair.
    std::optional<Key> keyOf(const KEY_EVENT_RECORD& event);

    // The first half of a character beyond U+FFFF, whose second half comes
    // in the next event; 0 when none waits.
    wchar_t highSurrogate = 0;
};

}  // namespace verantis
