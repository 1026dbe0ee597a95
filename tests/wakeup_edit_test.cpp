// Tab and Ctrl-W at a Windows console: the keys the program gives the next
// read take the console's line to the edited one, cursor included.
#include "console/wakeup_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace verantis {
namespace {

bool isTrailingSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The console's line input as the next read runs it: the initial text with
// the cursor at its end, then each key given.
struct ConsoleLine {
    std::wstring text;
    std::size_t cursor = 0;

    void press(const WakeupEdit::Key& key) {
        switch (key.kind) {
            case WakeupEdit::Key::Kind::Character:
                text.insert(cursor++, 1, key.character);
                break;
            case WakeupEdit::Key::Kind::Left:
                stepBack();
                break;
            case WakeupEdit::Key::Kind::Backspace: {
                const std::size_t end = cursor;
                stepBack();
                text.erase(cursor, end - cursor);
                break;
            }
        }
    }
    void stepBack() {
        if (cursor > 0) {
            --cursor;
        }
        if (cursor > 0 && isTrailingSurrogate(text[cursor])) {
            --cursor;
        }
    }
};

TEST(WakeupEdit, TheNextReadEndsWithTheLineAsTheKeyLeftIt) {
    const std::wstring smile = L"\U0001F600";
    const struct {
        std::wstring read;                     // the key where the cursor was
        std::optional<std::wstring> inserted;  // Tab's completion; none for Ctrl-W
        std::wstring initial;
        std::wstring line;  // '|' the cursor
    } cases[] = {
        {L"hello wor\x17", {}, L"hello wor", L"hello |"},
        {L"hello \x17world", {}, L"hello world", L"|world"},
        {L"one two\x17 three", {}, L"one two three", L"one | three"},
        {L"a  \x17", {}, L"a  ", L"|"},
        {L"\x17rest", {}, L"rest", L"|rest"},
        {L"x " + smile + L"\x17", {}, L"x " + smile, L"x |"},
        {L"lo\t", L"gs/", L"lo", L"logs/|"},
        {L"lo\t.txt", L"g", L"lo.txt", L"log|.txt"},
        {L"lo\tgs", L"", L"logs", L"lo|gs"},  // a Tab that adds nothing
        {L"a\t" + smile + L"b", L"", L"a" + smile + L"b", L"a|" + smile + L"b"},
        // A control character after the cursor is dropped, not drawn again.
        {L"a\tb\x01"
         L"c",
         L"", L"abc", L"a|bc"},
        {L"a\t",
         L"b\x01"
         L"c",
         L"a", L"abc|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.read));
        WakeupEdit edit(c.read);
        EXPECT_EQ(edit.key(), c.inserted ? WakeupEdit::tab : WakeupEdit::ctrlW);
        if (c.inserted) {
            edit.insert(*c.inserted);
        } else {
            edit.deleteWord();
        }
        EXPECT_EQ(edit.initialText(), c.initial);
        ConsoleLine console{edit.initialText(), edit.initialText().size()};
        for (const WakeupEdit::Key& key : edit.keys()) {
            console.press(key);
        }
        std::wstring shown = console.text;
        shown.insert(console.cursor, 1, L'|');
        EXPECT_EQ(shown, c.line);
        EXPECT_EQ(console.text.substr(0, console.cursor), edit.beforeCursor());
        EXPECT_EQ(console.text.substr(console.cursor), edit.afterCursor());
    }
}

TEST(WakeupEdit, OnlyTabAndCtrlWEndARead) {
    EXPECT_TRUE(WakeupEdit::endsAtKey(L"ab\tcd"));
    EXPECT_TRUE(WakeupEdit::endsAtKey(L"ab\x17"));
    EXPECT_FALSE(WakeupEdit::endsAtKey(L"ab\x01\x1b\r\n"));
    EXPECT_FALSE(WakeupEdit::endsAtKey(L"ab\t\x17\r\n"));  // typed in by a console not asked
}

TEST(WakeupEdit, ALineKeepsNoControlCharacter) {
    EXPECT_EQ(WakeupEdit::printable(L"hello wor\x17ld\r\n"), L"hello world");
    EXPECT_EQ(WakeupEdit::printable(L"\x1b[A\x7f\x01z\u00e9"), L"[Az\u00e9");
}

}  // namespace
}  // namespace verantis
