/*
 * Turns a terminal's input bytes into a queue of keys, however the reads cut them up. feed()
 * passes each byte to take(), which acts on the state left by the bytes before it: plain text and
 * controls go to takeGround(), bytes of a bracketed paste to takePasted(), and an ESC opens a
 * sequence that finishCsi() or finishSs3() names at its final byte. A part not yet finished stays
 * in `state`, `sequence`, `character` and `alt` until more bytes come or flush() gives it up. Keys
 * enter the queue through push() and leave it, oldest first, through takeKey().
 */
#include "console/key_decoder.h"

#include "console/unicode_text.h"

namespace verantis {

namespace {

constexpr unsigned char escape = 0x1B;
// Longer than the parameters of any key the editor knows.
constexpr std::size_t longestSequence = 16;
// takePasted() matches this byte by byte, keeping in `sequence` the part matched so far.
constexpr std::string_view pasteEnd = "\x1b[201~";

Key named(Key::Name name) {
    Key key;
    key.name = name;
    return key;
}

Key control(char32_t letter) {
    Key key;
    key.name = Key::Name::Character;
    key.character = letter;
    key.control = true;
    return key;
}

// The bytes that a UTF-8 character starting with `lead` has; 0 for a byte
// that starts none.
std::size_t utf8Length(unsigned char lead) {
    // C0 and C1 are left out because they could only begin overlong forms of ASCII, and F5 and
    // above because they would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The numbers of a sequence's parameters, "1;5" as {1, 5}; false where it
// holds anything else (a private marker, an intermediate byte) or more
// than two.
bool parametersOf(std::string_view text, unsigned& first, unsigned& modifier) {
    // A parameter left out counts as 1: "" gives {1, 1}, "3" gives {3, 1} and ";5" gives {1, 5}.
    // After a false return both numbers may be half set and must not be used.
    first = 1;
    modifier = 1;
    unsigned* into = &first;
    bool digits = false;
    unsigned value = 0;
    for (const char byte : text) {
        if (byte >= '0' && byte <= '9') {
            value = value * 10 + static_cast<unsigned>(byte - '0');
            digits = true;
        } else if (byte == ';' && into == &first) {
            if (digits) {
                first = value;
            }
            into = &modifier;
            value = 0;
            digits = false;
        } else {
            return false;
        }
    }
    // The last parameter has no ';' after it, so it is stored here.
    if (digits) {
        *into = value;
    }
    return true;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (const char byte : bytes) {
        take(static_cast<unsigned char>(byte));
    }
}

Key KeyDecoder::takeKey() {
    // A key must be waiting: front() of an empty queue is undefined.
    Key key = keys.front();
    keys.pop_front();
    return key;
}

bool KeyDecoder::holdsPart() const {
    // `sequence` counts only in a paste, where it is a begun end marker. Outside one it may still
    // hold the parameters of a key already finished.
    return state != State::Ground || !character.empty() || (pasting && !sequence.empty());
}

void KeyDecoder::flush() {
    // A lone ESC waits in State::Escape, and becomes one unknown key here. A skipped sequence
    // gives none, as it was reported or dropped when the skipping began. An unfinished character
    // is dropped without a key, and `pasting` stays set, so a slow paste goes on.
    if (state != State::Ground && state != State::CsiSkipping) {
        push(named(Key::Name::Unknown));
    }
    state = State::Ground;
    alt = false;
    character.clear();
    if (pasting) {
        sequence.clear();
    }
}

void KeyDecoder::push(Key key) {
    // Alt can come from the key's own modifier or from an ESC before it. The ESC counts for one
    // key only, so it is cleared once used.
    key.alt = key.alt || alt;
    key.pasted = pasting;
    alt = false;
    keys.push_back(key);
}

void KeyDecoder::pushCharacter(char32_t codePoint) {
    // A C1 control, as UTF-8, is no text either.
    if (codePoint >= 0x80 && codePoint < 0xA0) {
        if (!pasting) {
            push(named(Key::Name::Unknown));
        }
        return;
    }
    Key key;
    key.name = Key::Name::Character;
    key.character = codePoint;
    push(key);
}

void KeyDecoder::take(unsigned char byte) {
    switch (state) {
        case State::Ground:
            if (pasting) {
                takePasted(byte);
            } else {
                takeGround(byte);
            }
            return;
        case State::Escape:
            if (byte == '[') {
                state = State::Csi;
                sequence.clear();
            } else if (byte == 'O') {
                state = State::Ss3;
                sequence.clear();
            } else if (byte == escape) {
                alt = true;  // ESC ESC [ D: Alt-Left, as some terminals send it
            } else {
                // ESC before any other byte means Alt with that key: 1B 62 gives Alt-b. `alt`
                // stays set until push(), so it also lasts through the several bytes of a UTF-8
                // character.
                state = State::Ground;
                alt = true;
                takeGround(byte);
            }
            return;
        case State::Csi:
        case State::Ss3:
            if (byte >= 0x40 && byte <= 0x7E) {
                // Which kind of sequence this is must be noted before `state` is reset.
                const bool csi = state == State::Csi;
                state = State::Ground;
                if (csi) {
                    finishCsi(byte);
                } else {
                    finishSs3(byte);
                }
            } else if (byte >= 0x20 && byte < 0x40) {
                sequence += static_cast<char>(byte);
                if (sequence.size() > longestSequence) {
                    // The unknown key is given at the 17th byte, and the rest is skipped up to its
                    // final byte, so that none of it is typed as text.
                    push(named(Key::Name::Unknown));
                    sequence.clear();
                    state = State::CsiSkipping;
                }
            } else {
                // No sequence after all: what was read of it is one unknown
                // key, and the byte is read anew.
                push(named(Key::Name::Unknown));
                state = State::Ground;
                take(byte);
            }
            return;
        case State::CsiSkipping:
            if (byte < 0x20 || byte > 0x7E) {
                state = State::Ground;
                // This byte belongs to no sequence, so it is read anew. The state is Ground by
                // now, so the call goes only one level deeper.
                take(byte);
            } else if (byte >= 0x40) {
                state = State::Ground;
            }
            return;
    }
}

void KeyDecoder::takeGround(unsigned char byte) {
    if (!character.empty()) {
        if (isContinuation(byte)) {
            takeUtf8(byte);
            return;
        }
        character.clear();  // a cut character: dropped
    }
    if (byte == escape) {
        state = State::Escape;
        return;
    }
    switch (byte) {
        case 0x09:
            push(named(Key::Name::Tab));
            return;
        case 0x0A:
        case 0x0D:
            push(named(Key::Name::Enter));
            return;
        case 0x08:
        case 0x7F:
            push(named(Key::Name::Backspace));
            return;
        case 0x00:
            push(control('@'));
            return;
        default:
            break;
    }
    // 0x01 gives 'a' and 0x1A gives 'z'. Ctrl-H, Ctrl-I, Ctrl-J and Ctrl-M never get here: their
    // bytes were taken above as Backspace, Tab and Enter.
    if (byte < 0x1B) {
        push(control(U'a' + byte - 1));
    } else if (byte < 0x20) {
        // 0x1C to 0x1F: Ctrl-\, Ctrl-], Ctrl-^, Ctrl-_.
        push(control(static_cast<char32_t>(byte + 0x40)));
    } else if (byte < 0x80) {
        pushCharacter(byte);
    } else {
        takeUtf8(byte);
    }
}

void KeyDecoder::takePasted(unsigned char byte) {
    if (!sequence.empty()) {
        // The index stays in range: a whole match clears `sequence` at once, so at most five of
        // the six bytes are held here.
        if (byte == static_cast<unsigned char>(pasteEnd[sequence.size()])) {
            sequence += static_cast<char>(byte);
            if (sequence == pasteEnd) {
                sequence.clear();
                character.clear();
                pasting = false;
                pastedReturn = false;
            }
            return;
        }
        // An escape sequence inside a paste is no text: it is read to its
        // end and dropped, as is an ESC before anything else.
        const bool controlSequence = sequence.size() >= 2;
        sequence.clear();
        if (controlSequence && byte >= 0x20 && byte < 0x40) {
            // For example ESC [ 3 1 m: the '3' is not the '2' of the end marker, so the rest is
            // skipped through the 'm'. In ESC [ 2 J the 'J' is itself the final byte, and nothing
            // is left to skip.
            state = State::CsiSkipping;
            return;
        }
        if (controlSequence && byte >= 0x40 && byte <= 0x7E) {
            return;
        }
    }
    const bool afterReturn = pastedReturn;
    // Only a '\n' directly after a '\r' belongs to the same line end, so "\r\n" gives one Enter
    // and "\n\n" gives two.
    pastedReturn = false;
    if (byte == escape) {
        sequence += static_cast<char>(byte);
        return;
    }
    if (!character.empty() && !isContinuation(byte)) {
        character.clear();  // a cut character: dropped
    }
    if (byte >= 0x80) {
        takeUtf8(byte);
        return;
    }
    if (byte == '\t') {
        push(named(Key::Name::Tab));
    } else if (byte == '\r') {
        push(named(Key::Name::Enter));
        pastedReturn = true;
    } else if (byte == '\n') {
        if (!afterReturn) {
            push(named(Key::Name::Enter));
        }
    } else if (byte >= 0x20 && byte != 0x7F) {
        pushCharacter(byte);
    }
    // Any other control character in a paste is dropped.
}

void KeyDecoder::takeUtf8(unsigned char byte) {
    if (character.empty()) {
        // The first byte fixes the length. The callers clear `character` before a byte that does
        // not continue it, so later bytes here are continuations.
        characterLength = utf8Length(byte);
        if (characterLength == 0) {
            alt = false;
            return;  // a stray byte: dropped
        }
    }
    character += static_cast<char>(byte);
    if (character.size() < characterLength) {
        return;
    }
    const Utf8Character decoded = decodeUtf8(character, 0);
    character.clear();
    // The right number of continuation bytes is not enough: E0 80 80 has the right shape but is an
    // overlong form.
    if (decoded.valid && decoded.length == characterLength) {
        pushCharacter(decoded.codePoint);
    } else {
        // The Alt of a dropped character must not pass to the next key.
        alt = false;
    }
}

void KeyDecoder::finishCsi(unsigned char final) {
    unsigned first = 1;
    unsigned modifier = 1;
    Key key = named(Key::Name::Unknown);
    // A modifier of 0 is refused before 1 is taken from it, which would wrap round and set every
    // bit.
    if (parametersOf(sequence, first, modifier) && modifier >= 1 && modifier <= 16) {
        // xterm's modifier: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl. Shift
        // changes nothing here.
        const unsigned bits = modifier - 1;
        // ESC [ 1 ; 5 D has modifier 5, so the bits are 4: Ctrl-Left. Modifier 3 gives bits of 2,
        // which is Alt.
        const bool withAlt = (bits & 2U) != 0;
        const bool withControl = (bits & 4U) != 0;
        const bool plain = !withAlt && !withControl && bits <= 1;
        switch (final) {
            case 'A':
            case 'B':
            case 'H':
            case 'F':
                if (plain && first == 1) {
                    key.name = final == 'A'   ? Key::Name::Up
                               : final == 'B' ? Key::Name::Down
                               : final == 'H' ? Key::Name::Home
                                              : Key::Name::End;
                }
                break;
            case 'C':
            case 'D':
                if (first == 1 && bits <= 7) {
                    key.name = final == 'C' ? Key::Name::Right : Key::Name::Left;
                    key.control = withControl;
                    key.alt = withAlt;
                }
                break;
            case '~':
                if (first == 200 && modifier == 1) {
                    pasting = true;
                    // The "200" still held here would otherwise be taken as the first three bytes
                    // of an end marker.
                    sequence.clear();
                    return;
                }
                if (first == 201) {
                    return;  // the end of a paste not begun
                }
                if ((first == 1 || first == 7) && plain) {
                    key.name = Key::Name::Home;
                } else if ((first == 4 || first == 8) && plain) {
                    key.name = Key::Name::End;
                } else if (first == 3 && !withAlt) {
                    key.name = Key::Name::Delete;
                    key.control = withControl;
                }
                break;
            default:
                break;
        }
    }
    // A sequence not recognised is still pushed, as Unknown, which also uses up an Alt before it.
    push(key);
}

void KeyDecoder::finishSs3(unsigned char final) {
    Key key = named(Key::Name::Unknown);
    // With parameters before the final byte the key stays Unknown.
    if (sequence.empty()) {
        switch (final) {
            case 'A':
                key.name = Key::Name::Up;
                break;
            case 'B':
                key.name = Key::Name::Down;
                break;
            case 'C':
            case 'c':  // rxvt's Ctrl-Right
                key.name = Key::Name::Right;
                key.control = final == 'c';
                break;
            case 'D':
            case 'd':
                key.name = Key::Name::Left;
                key.control = final == 'd';
                break;
            case 'H':
                key.name = Key::Name::Home;
                break;
            case 'F':
                key.name = Key::Name::End;
                break;
            default:
                break;
        }
    }
    push(key);
}

}  // namespace verantis
