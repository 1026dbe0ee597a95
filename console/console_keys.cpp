#include "console/console_keys.h"

#include <optional>

namespace verantis {

namespace {

constexpr DWORD ctrlPressed = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD altPressed = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

Key named(Key::Name name) {
    Key key;
    key.name = name;
    return key;
}

Key character(char32_t codePoint) {
    Key key = named(Key::Name::Character);
    key.character = codePoint;
    return key;
}

Key control(char32_t codePoint) {
    Key key = character(codePoint);
    key.control = true;
    return key;
}

// A key that is pressed with others and means nothing alone.
bool isModifier(WORD virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

// The keys named by their virtual key. Enter, Tab and Backspace keep only
// Alt, as a terminal sends them (ESC before the key); Ctrl-Backspace, which
// a console gives with the character DEL, is Backspace as at a terminal.
bool namedKey(const KEY_EVENT_RECORD& event, Key& key) {
    const bool ctrl = (event.dwControlKeyState & ctrlPressed) != 0;
    bool modifiedByCtrl = true;
    switch (event.wVirtualKeyCode) {
        case VK_RETURN:
            key = named(Key::Name::Enter);
            modifiedByCtrl = false;
            break;
        case VK_TAB:
            key = named(Key::Name::Tab);
            modifiedByCtrl = false;
            break;
        case VK_BACK:
            key = named(Key::Name::Backspace);
            modifiedByCtrl = false;
            break;
        case VK_DELETE:
            key = named(Key::Name::Delete);
            break;
        case VK_LEFT:
            key = named(Key::Name::Left);
            break;
        case VK_RIGHT:
            key = named(Key::Name::Right);
            break;
        case VK_UP:
            key = named(Key::Name::Up);
            break;
        case VK_DOWN:
            key = named(Key::Name::Down);
            break;
        case VK_HOME:
            key = named(Key::Name::Home);
            break;
        case VK_END:
            key = named(Key::Name::End);
            break;
        default:
            return false;
    }
    key.control = modifiedByCtrl && ctrl;
    key.alt = (event.dwControlKeyState & altPressed) != 0;
    return true;
}

// A control character, as a terminal's byte of the same value decodes.
Key controlKey(char32_t code) {
    switch (code) {
        case U'\t':
            return named(Key::Name::Tab);
        case U'\n':
        case U'\r':
            return named(Key::Name::Enter);
        case U'\b':
        case 0x7F:
            return named(Key::Name::Backspace);
        case 0x1B:
            return named(Key::Name::Unknown);  // Escape, or Ctrl-[
        default:
            break;
    }
    if (code == 0) {
        return control(U'@');
    }
    if (code < 0x1B) {
        return control(U'a' + code - 1);
    }
    return control(code + 0x40);  // Ctrl-\, Ctrl-], Ctrl-^, Ctrl-_
}

bool isHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::vector<Key> ConsoleKeys::take(const INPUT_RECORD& record) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        return {named(Key::Name::Resized)};
    }
    if (record.EventType != KEY_EVENT) {
        return {};
    }
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    if (event.bKeyDown == 0) {
        // A character typed as Alt and its code on the number pad comes
        // with the release of Alt, and is text; every other key acts when
        // pressed.
        if (event.wVirtualKeyCode != VK_MENU || event.uChar.UnicodeChar == 0) {
            return {};
        }
        KEY_EVENT_RECORD typed = event;
        typed.wVirtualKeyCode = 0;
        typed.dwControlKeyState = 0;
        typed.wRepeatCount = 1;
        return take(typed);
    }
    // A modifier alone, or a digit of a code typed on the number pad with
    // Alt, means nothing yet.
    const bool codeDigit =
        event.wVirtualKeyCode >= VK_NUMPAD0 && event.wVirtualKeyCode <= VK_NUMPAD9 &&
        (event.dwControlKeyState & altPressed) != 0 && event.uChar.UnicodeChar == 0;
    if (isModifier(event.wVirtualKeyCode) || codeDigit) {
        return {};
    }
    return take(event);
}

std::vector<Key> ConsoleKeys::take(const KEY_EVENT_RECORD& event) {
    const std::optional<Key> key = keyOf(event);
    if (!key) {
        return {};
    }
    return std::vector<Key>(event.wRepeatCount == 0 ? 1 : event.wRepeatCount, *key);
}

std::optional<Key> ConsoleKeys::keyOf(const KEY_EVENT_RECORD& event) {
    const wchar_t unit = event.uChar.UnicodeChar;
    const wchar_t high = highSurrogate;
    highSurrogate = 0;
    if (isHighSurrogate(unit)) {
        highSurrogate = unit;
        return std::nullopt;
    }
    Key key;
    if (namedKey(event, key)) {
        return key;
    }
    const bool ctrl = (event.dwControlKeyState & ctrlPressed) != 0;
    const bool alt = (event.dwControlKeyState & altPressed) != 0;
    char32_t code = unit;
    if (isLowSurrogate(unit)) {
        // Half a pair, without its first half: no character.
        if (high == 0) {
            return named(Key::Name::Unknown);
        }
        code = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10U) +
               (static_cast<char32_t>(unit) - 0xDC00);
    }
    if (code == 0) {
        // A Ctrl-letter for which the console typed no character (Ctrl-Alt
        // on some layouts); Ctrl-Space and Ctrl-@ give NUL at a terminal.
        if (ctrl && event.wVirtualKeyCode >= 'A' && event.wVirtualKeyCode <= 'Z') {
            key = control(U'a' + (event.wVirtualKeyCode - 'A'));
        } else if (ctrl && (event.wVirtualKeyCode == VK_SPACE || event.wVirtualKeyCode == '2')) {
            key = control(U'@');
        } else {
            return named(Key::Name::Unknown);  // F1, Insert, PageUp, ...
        }
    } else if (code < 0x20 || code == 0x7F) {
        key = controlKey(code);
    } else if (code >= 0x80 && code < 0xA0) {
        return named(Key::Name::Unknown);  // a C1 control is no text
    } else if (ctrl && alt) {
        // AltGr, which Windows gives as Ctrl and Alt together: the
        // character it typed is text.
        return character(code);
    } else if (ctrl && code == U' ') {
        key = control(U'@');
    } else {
        key = character(code);
    }
    key.alt = alt;
    return key;
}

}  // namespace verantis
