#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verantis {

// Tab or Ctrl-W at a Windows console. The console's line input ends a read
// early at the keys of its wakeup mask and hands back the line with the key
// put in at the cursor. A read can start with text already typed (its
// initial text), the cursor at its end, and takes that text to be on the
// screen before the cursor. So that the console's own editing, recall and
// F-keys stay, the program edits no line on the screen itself: it gives the
// next read the whole line, and the keys that make the console bring it to
// what the key asked for, text after the cursor included. The line is in
// UTF-16, as the console holds it.
class WakeupEdit {
  public:
    static constexpr wchar_t tab = L'\t';
    static constexpr wchar_t ctrlW = L'\x17';
    // The console's wakeup mask: one bit for each of the keys above.
    static constexpr unsigned long wakeupMask =
        (1UL << static_cast<unsigned>(tab)) | (1UL << static_cast<unsigned>(ctrlW));

    // Whether a wakeup key ended the read that returned `read`, rather than
    // Enter, whose line ends with '\n' (and holds a key only where the
    // console was not asked to wake at it).
    static bool endsAtKey(std::wstring_view read);

    // `read` holds a wakeup key where the cursor was. The console puts it in
    // there, and the text after it is the text after the cursor. The program
    // cannot tell what a console did not hand back: a console in overwrite
    // mode writes the key over the character under the cursor, and some
    // drop the text after the cursor before they put the key in.
    explicit WakeupEdit(std::wstring_view read);

    // The key that ended the read.
    wchar_t key() const { return wakeup; }
    // The line up to the cursor as edited so far, as the console holds it
    // (a control character typed into it stays until the line ends).
    const std::wstring& beforeCursor() const { return edited; }
    // The text after the cursor, less any control character: it is drawn
    // again, where a control character would show as two.
    const std::wstring& afterCursor() const { return after; }

    // Ctrl-W: deletes back to the white space before the cursor
    // (shellWordStart).
    void deleteWord();
    // Tab's completion: puts `text` in at the cursor, less any control
    // character.
    void insert(std::wstring_view text);

    // What the next read starts with: the whole line as it was read (and as
    // the screen shows it once the text after the cursor is drawn again),
    // without the key.
    std::wstring initialText() const { return shown + after; }

    // A key the program gives the console before the user's next keys.
    struct Key {
        enum class Kind { Character, Left, Backspace };
        Kind kind;
        wchar_t character;  // for a Character
    };
    // The keys that take the console from the initial text, the cursor at
    // its end, to the edited line with the cursor in its place: Left back
    // over the text after the cursor, one Backspace for each character
    // deleted, then the text put in. One Left or Backspace for each
    // character, a surrogate pair being one.
    std::vector<Key> keys() const;

    // `line` without control characters, for a line that Enter ended:
    // whatever the console typed into it for a key it has no use for.
    static std::wstring printable(std::wstring_view line);

  private:
    wchar_t wakeup;
    std::wstring shown;
    std::wstring edited;
    std::wstring after;
};

}  // namespace verantis
