// A terminal's bytes as keys: text, controls, Alt, the sequences of the keys
// the editor acts on as each terminal sends them, everything else as one
// Unknown key, and pastes.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/key_script.h"

namespace verantis {

// GoogleTest's name for how a failure shows a key.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const Key& key, std::ostream* out) {
    *out << "{name " << static_cast<int>(key.name) << ", U+" << std::hex
         << static_cast<unsigned>(key.character) << std::dec << (key.control ? " ctrl" : "")
         << (key.alt ? " alt" : "") << (key.pasted ? " pasted" : "") << "}";
}

namespace {

using testing::alt;
using testing::ctrl;
using testing::named;
using testing::pasted;
using testing::typed;
using Name = Key::Name;
using Keys = std::vector<Key>;

// All of the input goes in with one feed, then a flush, so the result is what a decoder makes of
// bytes after which nothing more comes.
Keys decoded(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes);
    // A start of a key stays held until the flush: without it the lone ESC case would get no
    // Unknown key.
    decoder.flush();
    Keys keys;
    // The loop ends only once takeKey has emptied the decoder, so a key too many shows up in the
    // comparison as well as one missing.
    while (decoder.hasKey()) {
        keys.push_back(decoder.takeKey());
    }
    return keys;
}

// Joins expected keys in the order they are typed, so a row can put an Unknown key or a paste
// before plain text. The left side is a copy, and the caller's vector stays as it was.
Keys operator+(Keys left, const Keys& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

TEST(KeyDecoder, ReadsEachKeyAsTerminalsSendIt) {
    const Key unknown = named(Name::Unknown);
    // Some byte strings are split because a hex escape takes every hex digit after it: ESC and
    // then b has to be two literals, or the b would join the escape. The row with Ctrl-@ gives its
    // length, 2, since its zero byte would otherwise end the string. CR LF gives two Enters when
    // typed but one line end inside a paste.
    const struct {
        const char* what;
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"text", "ab", typed("ab")},
        {"UTF-8", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x91\x8D",
         typed("\xC3\xA9\xE6\x97\xA5\xF0\x9F\x91\x8D")},
        {"a stray byte that is no UTF-8 is dropped",
         "a\xFF"
         "b\x80"
         "c",
         typed("abc")},
        {"a character cut by another is dropped",
         "\xE6\x97"
         "a",
         typed("a")},
        {"an overlong form is dropped",
         "\xE0\x80\x80"
         "a",
         typed("a")},
        {"a C1 control in UTF-8 is no text",
         "\xC2\x9B"
         "a",
         Keys{unknown} + typed("a")},
        {"Tab, Enter by CR and LF",
         "\t\r\n",
         {named(Name::Tab), named(Name::Enter), named(Name::Enter)}},
        {"Backspace by DEL and BS", "\x7f\x08", {named(Name::Backspace), named(Name::Backspace)}},
        {"Ctrl-letters", "\x01\x05\x17\x1a", {ctrl('a'), ctrl('e'), ctrl('w'), ctrl('z')}},
        {"Ctrl-_ and Ctrl-@", std::string("\x1f\x00", 2), {ctrl('_'), ctrl('@')}},
        {"Alt and a letter",
         "\x1b"
         "b\x1b"
         "F",
         {alt('b'), alt('F')}},
        {"Alt-Backspace", "\x1b\x7f", {named(Name::Backspace, false, true)}},
        {"arrows, CSI and SS3",
         "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD",
         {named(Name::Up), named(Name::Down), named(Name::Right), named(Name::Left),
          named(Name::Up), named(Name::Left)}},
        {"Ctrl- and Alt-arrows",
         "\x1b[1;5D\x1b[1;3C\x1b"
         "Od\x1b\x1b[D",
         {named(Name::Left, true), named(Name::Right, false, true), named(Name::Left, true),
          named(Name::Left, false, true)}},
        {"Shift changes nothing", "\x1b[1;2D", {named(Name::Left)}},
        {"Delete and Ctrl-Delete",
         "\x1b[3~\x1b[3;5~",
         {named(Name::Delete), named(Name::Delete, true)}},
        {"Ctrl-Up, Insert, PageUp, F1, F5 are unknown, whole",
         "\x1b[1;5A\x1b[2~\x1b[5~\x1bOP\x1b[15~", Keys(5, unknown)},
        {"a private sequence, whole",
         "\x1b[?1;2c"
         "a",
         Keys{unknown} + typed("a")},
        {"a sequence broken by a control byte", "\x1b[1\x01", {unknown, ctrl('a')}},
        {"a lone ESC is the Escape key, unknown", "\x1b", {unknown}},
        {"a never-ending sequence is cut and read to its end",
         "\x1b[" + std::string(10000, '1') + "Dx", Keys{unknown} + typed("x")},
        {"a bracketed paste", "\x1b[200~a\tb\r\nc\x1b[201~d", pasted("a\tb\nc") + typed("d")},
        {"LF and CR alone end pasted lines", "\x1b[200~a\nb\rc\x1b[201~", pasted("a\nb\nc")},
        {"other controls and sequences in a paste are dropped", "\x1b[200~a\x01\x1b[Db\x1b[201~",
         pasted("ab")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole lists are compared, so order and count matter too. A failing row does not stop the
        // rows after it.
        EXPECT_EQ(decoded(c.bytes), c.keys);
    }
}

TEST(KeyDecoder, HomeAndEndAsEveryTerminalSendsThem) {
    for (const char* home : {"\x1b[H", "\x1b[1~", "\x1b[7~", "\x1bOH"}) {
        // The message skips the ESC byte, which would act on the terminal that shows it, and
        // prints the rest, such as [H.
        EXPECT_EQ(decoded(home), Keys{named(Name::Home)}) << home + 1;
    }
    for (const char* end : {"\x1b[F", "\x1b[4~", "\x1b[8~", "\x1bOF"}) {
        EXPECT_EQ(decoded(end), Keys{named(Name::End)}) << end + 1;
    }
}

TEST(KeyDecoder, SaysWhenItHoldsTheStartOfAKey) {
    const struct {
        std::string bytes;
        // What the flush makes of the held part: a cut sequence becomes one Unknown key, a cut
        // character gives nothing, and a paste keeps its text ab but not the unfinished end
        // marker.
        Keys afterFlush;
    } cases[] = {
        {"\x1b", {named(Name::Unknown)}},
        {"\x1b[1;5", {named(Name::Unknown)}},
        {"\xE6\x97", {}},
        {"\x1b[200~ab\x1b[20", pasted("ab")},
    };
    for (const auto& c : cases) {
        // A new decoder for each row, as a held part would otherwise run into the next row's
        // bytes.
        KeyDecoder decoder;
        decoder.feed(c.bytes);
        // Needs at least one byte in each row, since substr(1) throws on an empty string. A lone
        // ESC prints as nothing.
        EXPECT_TRUE(decoder.holdsPart()) << c.bytes.substr(1);
        decoder.flush();
        EXPECT_FALSE(decoder.holdsPart());
        Keys keys;
        while (decoder.hasKey()) {
            keys.push_back(decoder.takeKey());
        }
        EXPECT_EQ(keys, c.afterFlush);
    }
    // A key fed in parts is one key.
    KeyDecoder decoder;
    // Nine bytes in nine feeds: six for Ctrl-Left, three for one character. No flush follows, so
    // the last byte of each key has to complete it.
    for (const char byte : std::string("\x1b[1;5D\xE6\x97\xA5")) {
        decoder.feed(std::string(1, byte));
    }
    EXPECT_FALSE(decoder.holdsPart());
    EXPECT_EQ(decoder.takeKey(), named(Name::Left, true));
    EXPECT_EQ(decoder.takeKey(), typed("\xE6\x97\xA5").front());
    // Nothing is left after two keys, so no byte of either was also given out as a key of its own.
    EXPECT_FALSE(decoder.hasKey());
}

}  // namespace
}  // namespace verantis
