// A Windows console's input records as keys: what wine's console and the
// Windows console give for each key, and the keys a terminal's bytes give
// for it (KeyDecoder), so that each key does the same at both.
#include "console/console_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace verantis {
namespace {

// Value-initializing the record leaves the fields not set here, such as the scan code, at zero. A
// character of 0 stands for a key that types nothing.
INPUT_RECORD press(WORD virtualKey, wchar_t character, DWORD state = 0, WORD repeats = 1) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    record.Event.KeyEvent.wRepeatCount = repeats;
    return record;
}

// The character is kept and the repeat count stays 1, so a release differs from its press in
// bKeyDown alone; a decoder that looked only at the character would give the key twice.
INPUT_RECORD release(WORD virtualKey, wchar_t character, DWORD state = 0) {
    INPUT_RECORD record = press(virtualKey, character, state);
    record.Event.KeyEvent.bKeyDown = FALSE;
    return record;
}

// The defaults stand for a key without modifiers, so a case names only the flags it expects to be
// set.
Key named(Key::Name name, bool control = false, bool alt = false) {
    Key key;
    key.name = name;
    key.control = control;
    key.alt = alt;
    return key;
}

// The code is a char32_t because one key can hold a character that takes two console records to
// deliver.
Key character(char32_t code, bool control = false, bool alt = false) {
    Key key = named(Key::Name::Character, control, alt);
    key.character = code;
    return key;
}

// One ConsoleKeys takes all the records of a call, in order, so that the first half of a surrogate
// pair can meet the second. A new call starts with a new object, so nothing pending in one case
// reaches the next.
std::vector<Key> keysOf(std::initializer_list<INPUT_RECORD> records) {
    ConsoleKeys keys;
    std::vector<Key> all;
    for (const INPUT_RECORD& record : records) {
        // A record may give no key, as a release does, or several, as a press with a repeat count
        // of 3 does, so the keys are gathered into one flat list.
        for (const Key& key : keys.take(record)) {
            all.push_back(key);
        }
    }
    return all;
}

// Only the left Ctrl has a short name; the case for the right one passes RIGHT_CTRL_PRESSED
// itself.
constexpr DWORD ctrl = LEFT_CTRL_PRESSED;
constexpr DWORD alt = LEFT_ALT_PRESSED;
constexpr DWORD shift = SHIFT_PRESSED;
// AltGr, as Windows reports it.
constexpr DWORD altGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

// A row of the table below; the text goes into the failure message, which would not name the row
// otherwise.
struct OneKey {
    const char* what;
    INPUT_RECORD record;
    Key key;
};

// Ctrl with a letter comes as the letter's place in the alphabet: W is the 23rd, so 23 is expected
// as 'w' with the control flag. Codes 8, 9, 10 and 13 are the exception: they are Backspace, Tab
// and Enter without the flag, whichever key gave them. AltGr sets a Ctrl and an Alt bit, yet a
// character typed with it is expected plain, while Ctrl-Alt-B, which brings no character, keeps
// both flags.
TEST(ConsoleKeys, EachPressIsTheKeyATerminalGivesForIt) {
    const OneKey cases[] = {
        {"a", press('A', L'a'), character(U'a')},
        {"é, typed", press(0, L'\u00e9'), character(U'\u00e9')},
        {"Ctrl-A", press('A', 1, ctrl), character(U'a', true)},
        {"Ctrl-W", press('W', 23, ctrl), character(U'w', true)},
        {"Ctrl-Z", press('Z', 26, ctrl), character(U'z', true)},
        {"Ctrl-_ (wine: Shift and Ctrl with -)", press(VK_OEM_MINUS, 31, shift | ctrl),
         character(U'_', true)},
        {"Ctrl-Space, as wine gives it", press('2', 0, shift | ctrl), character(U'@', true)},
        {"Ctrl-Space, as Windows gives it", press(VK_SPACE, L' ', ctrl), character(U'@', true)},
        {"Ctrl-Alt-B with no character", press('B', 0, ctrl | alt), character(U'b', true, true)},
        {"Alt-b", press('B', L'b', alt), character(U'b', false, true)},
        {"Alt-U, with Shift", press('U', L'U', alt | shift), character(U'U', false, true)},
        {"AltGr-Q typing @", press('Q', L'@', altGr), character(U'@')},
        {"AltGr-E typing the euro sign", press('E', L'\u20ac', altGr), character(U'\u20ac')},
        {"Enter", press(VK_RETURN, L'\r'), named(Key::Name::Enter)},
        {"Ctrl-J", press('J', L'\n', ctrl), named(Key::Name::Enter)},
        {"Ctrl-M", press('M', L'\r', ctrl), named(Key::Name::Enter)},
        {"Tab", press(VK_TAB, L'\t'), named(Key::Name::Tab)},
        {"Ctrl-I", press('I', L'\t', ctrl), named(Key::Name::Tab)},
        {"Backspace", press(VK_BACK, L'\b'), named(Key::Name::Backspace)},
        {"Ctrl-H", press('H', L'\b', ctrl), named(Key::Name::Backspace)},
        {"Ctrl-Backspace", press(VK_BACK, 0x7F, ctrl), named(Key::Name::Backspace)},
        {"Alt-Backspace", press(VK_BACK, L'\b', alt), named(Key::Name::Backspace, false, true)},
        {"Alt-Backspace as wine reads ESC DEL", press(VK_BACK, 0x7F, ctrl | alt),
         named(Key::Name::Backspace, false, true)},
        {"Delete", press(VK_DELETE, 0), named(Key::Name::Delete)},
        {"Ctrl-Delete", press(VK_DELETE, 0, ctrl), named(Key::Name::Delete, true)},
        {"Left", press(VK_LEFT, 0), named(Key::Name::Left)},
        {"Ctrl-Left", press(VK_LEFT, 0, ctrl), named(Key::Name::Left, true)},
        {"Alt-Right", press(VK_RIGHT, 0, alt), named(Key::Name::Right, false, true)},
        {"Ctrl-Right, right Ctrl", press(VK_RIGHT, 0, RIGHT_CTRL_PRESSED),
         named(Key::Name::Right, true)},
        {"Up", press(VK_UP, 0), named(Key::Name::Up)},
        {"Down", press(VK_DOWN, 0), named(Key::Name::Down)},
        {"Home", press(VK_HOME, 0), named(Key::Name::Home)},
        {"End", press(VK_END, 0), named(Key::Name::End)},
        {"Escape", press(VK_ESCAPE, 0x1B), named(Key::Name::Unknown)},
        {"Escape, as wine gives it", press(VK_ESCAPE, 0), named(Key::Name::Unknown)},
        {"F1", press(VK_F1, 0), named(Key::Name::Unknown)},
        {"Insert", press(VK_INSERT, 0), named(Key::Name::Unknown)},
        {"a sequence wine does not know", press(0, 0), named(Key::Name::Unknown)},
        {"a C1 control", press(0, 0x85), named(Key::Name::Unknown)},
        {"a second half of a pair alone", press(0, 0xDE00), named(Key::Name::Unknown)},
    };
    // The expected list has exactly one key, so a record that gives none or an extra one fails
    // too.
    for (const OneKey& one : cases) {
        EXPECT_EQ(keysOf({one.record}), std::vector<Key>{one.key}) << one.what;
    }
}

// A modifier pressed alone has character 0, just as F1 has, but must give nothing where F1 gives
// Unknown. So the virtual key has to decide, not the missing character.
TEST(ConsoleKeys, ReleasesModifiersAndOtherEventsGiveNoKey) {
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    INPUT_RECORD mouse{};
    mouse.EventType = MOUSE_EVENT;
    EXPECT_EQ(keysOf({release('A', L'a'), press(VK_CONTROL, 0, ctrl), press(VK_MENU, 0, alt),
                      press(VK_SHIFT, 0, shift), press(VK_CAPITAL, 0), release(VK_MENU, 0), focus,
                      mouse}),
              std::vector<Key>{});
}

// The resize stands between two held keys to show that it keeps its place in the order and does
// not disturb the repeats around it.
TEST(ConsoleKeys, AKeyHeldDownRepeatsAndAResizeIsAnEvent) {
    INPUT_RECORD resized{};
    resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
    EXPECT_EQ(keysOf({press('X', L'x', 0, 3), resized, press(VK_LEFT, 0, 0, 2)}),
              (std::vector<Key>{character(U'x'), character(U'x'), character(U'x'),
                                named(Key::Name::Resized), named(Key::Name::Left),
                                named(Key::Name::Left)}));
}

// A character beyond U+FFFF comes as the two halves of its surrogate pair,
// one event each, as wine gives an emoji typed or pasted.
TEST(ConsoleKeys, ASurrogatePairIsOneCharacter) {
    // The halves 0xD83D and 0xDE00 join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The release
    // of the first half arrives between them and must not discard the half that is waiting, and
    // the release of the second must not add a key. The 'a' at the end shows that nothing is left
    // over from the pair.
    EXPECT_EQ(keysOf({press(0, 0xD83D), release(0, 0xD83D), press(0, 0xDE00), release(0, 0xDE00),
                      press('A', L'a')}),
              (std::vector<Key>{character(U'\U0001F600'), character(U'a')}));
    // A first half that no second half follows is dropped; the key after it
    // is read as it is.
    EXPECT_EQ(keysOf({press(0, 0xD83D), press('A', L'a'), press(0, 0xDE00)}),
              (std::vector<Key>{character(U'a'), named(Key::Name::Unknown)}));
}

// Alt and a code on the number pad: the character comes with Alt's release.
TEST(ConsoleKeys, ACharacterTypedAsItsCodeComesWithAltsRelease) {
    // The digit's press gives no key while Alt is held, although it has character 0 as an unknown
    // key would. Only the release of Alt, which carries the character, gives one, and without the
    // alt flag. The release with character 0 in the test of releases above gives nothing.
    EXPECT_EQ(keysOf({press(VK_MENU, 0, alt), press(VK_NUMPAD2, 0, alt),
                      release(VK_NUMPAD2, 0, alt), release(VK_MENU, L'\u00e9')}),
              std::vector<Key>{character(U'\u00e9')});
}

}  // namespace
}  // namespace verantis
