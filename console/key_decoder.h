#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "console/key.h"

namespace verantis {

// A terminal's bytes as keys, the same on every POSIX terminal: UTF-8 text,
// the C0 controls as Ctrl-letters, ESC before a key as Alt, the CSI and SS3
// sequences of the keys the editor acts on, and bracketed pastes. Whatever
// else a terminal sends is one Unknown key for the whole sequence, never
// bytes in the line; a byte that is no UTF-8 is dropped. It holds a bounded
// amount: a sequence longer than any key's is cut and read to its end as
// Unknown.
class KeyDecoder {
  public:
    // Takes bytes as they were read; they may end inside a key.
    void feed(std::string_view bytes);

    // Whether a decoded key waits, and the next one.
    bool hasKey() const { return !keys.empty(); }
    Key takeKey();

    // Whether it holds the start of a key that more bytes may finish: a lone
    // ESC, the start of an escape sequence, a cut UTF-8 character. The
    // reader waits a moment for more, then calls flush(), since an Escape
    // key alone sends ESC and nothing after it.
    bool holdsPart() const;
    // Takes what is held as it stands: an ESC (or the start of a sequence)
    // gives one Unknown key (the Escape key, which the editor ignores); a cut
    // character is dropped.
    void flush();

  private:
    enum class State { Ground, Escape, Csi, Ss3, CsiSkipping };

    void take(unsigned char byte);
    void takeGround(unsigned char byte);
    void takePasted(unsigned char byte);
    void takeUtf8(unsigned char byte);
    void finishCsi(unsigned char final);
    void finishSs3(unsigned char final);
    void push(Key key);
    void pushCharacter(char32_t codePoint);

    State state = State::Ground;
    // The Alt that an ESC gave the key after it.
    bool alt = false;
    // Between ESC [ 200 ~ and ESC [ 201 ~.
    bool pasting = false;
    // A pasted CR, so that the LF of a CR LF is not a second line end.
    bool pastedReturn = false;
    // The parameters and intermediates of the CSI sequence being read, or,
    // in a paste, the bytes read of a possible ESC [ 201 ~.
    std::string sequence;
    // The bytes of a UTF-8 character read so far, and how many it has.
    std::string character;
    std::size_t characterLength = 0;
    std::deque<Key> keys;
};

}  // namespace verantis
