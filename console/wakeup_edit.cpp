/*
 * Splits a console read at its first wakeup key and works out the key presses that carry an edit
 * into the next read. The constructor makes two copies of the text before the key: deleteWord()
 * and insert() change one, the other stays as read. keys() compares them, so it has to follow the
 * edits.
 */
#include "console/wakeup_edit.h"

#include <algorithm>
#include <iterator>

#include "console/shell_word.h"

namespace verantis {

namespace {

bool isControl(wchar_t character) {
    return character < L' ' || character == L'\x7f';
}

bool isWakeupKey(wchar_t character) {
    return character == WakeupEdit::tab || character == WakeupEdit::ctrlW;
}

// The second half of a surrogate pair, which moves with the first.
bool isTrailingSurrogate(wchar_t character) {
    return character >= 0xDC00 && character <= 0xDFFF;
}

std::size_t charactersIn(std::wstring_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](wchar_t unit) { return !isTrailingSurrogate(unit); }));
}

}  // namespace

bool WakeupEdit::endsAtKey(std::wstring_view read) {
    // Text after the cursor follows the key, so the whole read is searched, not just its end.
    return !read.empty() && read.back() != L'\n' &&
           std::any_of(read.begin(), read.end(), isWakeupKey);
}

WakeupEdit::WakeupEdit(std::wstring_view read) : wakeup(0) {
    const auto key = std::find_if(read.begin(), read.end(), isWakeupKey);
    const auto at = static_cast<std::size_t>(key - read.begin());
    if (key != read.end()) {
        wakeup = *key;
    }
    shown = read.substr(0, at);
    edited = shown;
    // Without a key, at + 1 would lie past the end, where substr throws; the min gives an empty
    // text.
    after = printable(read.substr(std::min(at + 1, read.size())));
}

void WakeupEdit::deleteWord() {
    edited.resize(shellWordStart(edited, edited.size()));
}

void WakeupEdit::insert(std::wstring_view text) {
    edited += printable(text);
}

std::vector<WakeupEdit::Key> WakeupEdit::keys() const {
    std::vector<Key> keys;
    const auto type = [&keys](std::wstring_view text) {
        for (const wchar_t character : text) {
            keys.push_back({Key::Kind::Character, character});
        }
    };
    const auto press = [&keys](Key::Kind kind, std::size_t times) {
        keys.insert(keys.end(), times, Key{kind, 0});
    };
    // Left goes first, since the next read starts with the cursor behind this text.
    press(Key::Kind::Left, charactersIn(after));
    // The common start is left alone: from "cat foo" to "cat ", kept is 4, which gives three
    // Backspaces and nothing to type.
    const auto kept = static_cast<std::size_t>(
        std::mismatch(shown.begin(), shown.end(), edited.begin(), edited.end()).first -
        shown.begin());
    press(Key::Kind::Backspace, charactersIn(std::wstring_view(shown).substr(kept)));
    type(std::wstring_view(edited).substr(kept));
    return keys;
}

std::wstring WakeupEdit::printable(std::wstring_view line) {
    std::wstring kept;
    std::remove_copy_if(line.begin(), line.end(), std::back_inserter(kept), isControl);
    return kept;
}

}  // namespace verantis
