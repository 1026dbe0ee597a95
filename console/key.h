#pragma once

#include <cstdint>

namespace verantis {

// One key as the line editor acts on it, decoded the same from a terminal's
// bytes and from a Windows console's key events, or one thing that happened
// to the terminal while a key was awaited.
struct Key {
    enum class Name : std::uint8_t {
        // `character`: typed text, or a letter (or one of @[\]^_) with
        // `control` or `alt`.
        Character,
        Enter,
        Tab,
        Backspace,
        Delete,
        Left,
        Right,
        Up,
        Down,
        Home,
        End,
        // A key the editor does not handle (Insert, F1, PageUp, an unknown
        // sequence): ignored, never typed into the line.
        Unknown,
        // The screen changed size: the line is drawn again at the new width.
        Resized,
        // The program was continued after a stop: the line is drawn again.
        Continued,
        // The input ended or cannot be read any more.
        Closed,
    };

    Name name = Name::Unknown;
    // For Character, the code point; with `control`, the lowercase letter
    // (Ctrl-A is 'a', Ctrl-_ is '_').
    char32_t character = 0;
    bool control = false;
    bool alt = false;
    // Part of a paste: a Tab or a line end in it is text, never a command.
    bool pasted = false;

    friend bool operator==(const Key&, const Key&) = default;
};

}  // namespace verantis
