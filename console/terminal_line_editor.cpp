/*
 * Reads one line at a prompt, key by key, over a Terminal, with undo, kills, recall of earlier
 * lines, incremental search and file name completion. readLine resets the state of the line, then
 * passes each key to handle, or to handleInSearch while a search is open, and draws the line again
 * until an outcome other than Editing comes back. The line is UTF-8 and the cursor a byte offset
 * into it, which edits bring back to a cluster boundary. `last` and `previous` link a key to the
 * one before it, so that kills join, typing undoes as one run and a second Tab lists names. The
 * kill ring and the recall lists outlive a single line.
 */
#include "console/terminal_line_editor.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "console/line_words.h"
#include "console/unicode_text.h"

namespace verantis {

namespace {

// C0, DEL and C1: never in the line but a pasted Tab, never written raw.
bool isControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

// The changes that Ctrl-_ can undo at one prompt.
constexpr std::size_t undoneAtMost = 100;

// A prompt's text as the terminal is given it: its line ends, and a '?' for
// any other control character.
std::string shownPrompt(std::string_view text) {
    std::string shown(text);
    for (char& byte : shown) {
        // Without the unsigned type, a platform with signed char would see the bytes of a
        // multi-byte character as negative, so below 0x20, and turn them into '?'.
        const auto code = static_cast<unsigned char>(byte);
        if ((code < 0x20 && byte != '\n') || code == 0x7F) {
            byte = '?';
        }
    }
    return shown;
}

// Lets Alt with a capital letter work as with the small one: U'B' - U'A' + U'a' is U'b'. Letters
// beyond ASCII come back as they are.
char32_t asciiLower(char32_t letter) {
    return letter >= U'A' && letter <= U'Z' ? letter - U'A' + U'a' : letter;
}

// The end of the cluster that `offset` falls in, where an edit left it
// inside one (a combining mark that now follows a letter).
std::size_t clusterBoundary(std::string_view text, std::size_t offset) {
    // With "e" inserted before a lone two-byte combining mark, offset 1 falls inside a cluster
    // that now runs from 0 to 3, and 3 is returned. In "ab", offset 1 already is a boundary and
    // stays 1.
    if (offset == 0 || offset >= text.size()) {
        return std::min(offset, text.size());
    }
    // The cluster that holds the byte before `offset` ends at or after it.
    return nextClusterEnd(text, previousClusterStart(text, offset));
}

}  // namespace

// The editor and its display both work on the caller's terminal, kept by reference, so it must
// outlive the editor.
TerminalLineEditor::TerminalLineEditor(Terminal& screen) : terminal(screen), display(screen) {}

RecallList& TerminalLineEditor::recallList() {
    switch (kind) {
        case PromptKind::ChatLine:
            return chatLines;
        case PromptKind::FileName:
            return fileNames;
        default:
            // Any other kind of prompt gets a list made with length 0, so the callers need no case
            // of their own. While its size is 0, Up and Down both find themselves at an end of it
            // and ring.
            return noLines;
    }
}

std::optional<std::string> TerminalLineEditor::readLine(const std::string& text,
                                                        PromptKind promptKind) {
    // Set once the input has closed and not cleared again: a later call returns at once, without
    // writing its prompt or reading a key.
    if (closed) {
        return std::nullopt;
    }
    // Must come before anything that calls recallList, which chooses the list by `kind`;
    // readPlainly needs it too.
    kind = promptKind;
    if (!terminal.beginLine()) {
        return readPlainly(text);
    }
    // The lines of the prompt before its last are written once; the last is
    // drawn again with the line.
    const std::size_t lastLineAt = text.rfind('\n') + 1;
    // For "a\nb: " this is 2: "a\n" is written now and "b: " becomes the prompt. Without a line
    // end, rfind gives npos, and npos + 1 wraps to 0, so the whole text is the prompt.
    if (lastLineAt > 0) {
        terminal.write(shownPrompt(std::string_view(text).substr(0, lastLineAt)));
    }
    prompt = shownPrompt(std::string_view(text).substr(lastLineAt));
    line.clear();
    cursor = 0;
    last = Last::Other;
    undoList.clear();
    // One past the newest entry stands for the line being typed, so the first Up reaches the
    // newest.
    recalled = recallList().size();
    typed.clear();
    search.reset();
    display.startOnThisRow();
    redraw();
    Outcome outcome = Outcome::Editing;
    while (outcome == Outcome::Editing) {
        // A key that list() put back goes before a new one from the terminal. It is cleared before
        // it is handled, so it is handled only once.
        Key key = unread ? *unread : terminal.readKey();
        unread.reset();
        outcome = search ? handleInSearch(key) : handle(key);
        if (outcome == Outcome::Editing) {
            redraw();
        }
    }
    terminal.endLine();
    if (outcome == Outcome::Ended) {
        return std::nullopt;
    }
    // The list has to take the line before the return moves it out. An ended prompt has returned
    // above and adds nothing.
    recallList().add(line);
    return std::move(line);
}

// Reads without drawing or moving a cursor, because the terminal echoes and edits here. Keys other
// than Enter, Tab, plain characters and the end of input are passed over. Text cut off by the end
// of input is still returned; `closed` makes the next readLine give nullopt.
std::optional<std::string> TerminalLineEditor::readPlainly(const std::string& text) {
    terminal.write(shownPrompt(text));
    std::string read;
    for (;;) {
        const Key key = terminal.readKey();
        switch (key.name) {
            case Key::Name::Enter:
                recallList().add(read);
                return read;
            case Key::Name::Closed:
                closed = true;
                if (read.empty()) {
                    return std::nullopt;
                }
                return read;
            case Key::Name::Tab:
                read += '\t';
                break;
            case Key::Name::Character:
                if (!key.control && !key.alt && !isControl(key.character)) {
                    appendUtf8(read, key.character);
                }
                break;
            default:
                break;
        }
    }
}

void TerminalLineEditor::redraw() {
    // An open search replaces the caller's prompt with its own. Its text needs no shownPrompt,
    // since handleInSearch lets no control character into it.
    if (search) {
        display.draw((search->failed ? "(failed reverse-i-search)`" : "(reverse-i-search)`") +
                         search->text + "': ",
                     line, cursor);
    } else {
        display.draw(prompt, line, cursor);
    }
}

void TerminalLineEditor::ring() {
    terminal.write("\a");
}

TerminalLineEditor::Outcome TerminalLineEditor::handle(const Key& key) {
    // Each key starts as Other, and the work it does may set `last` to something else. The methods
    // below ask `previous` what came before, so a key that sets nothing ends a run of typing,
    // kills or yanks.
    previous = last;
    last = Last::Other;
    switch (key.name) {
        case Key::Name::Character:
            if (key.control) {
                return handleControl(key.character);
            }
            if (key.alt) {
                handleAlt(asciiLower(key.character));
            } else if (!isControl(key.character)) {
                std::string text;
                appendUtf8(text, key.character);
                // Only the first character of a run takes a snapshot. After typing "abc" in an
                // empty line, one undo gives the empty line back; after an arrow key in between, a
                // new run starts with its own snapshot.
                if (previous != Last::Typing) {
                    keepForUndo();
                }
                insert(text);
                last = Last::Typing;
            }
            return Outcome::Editing;
        case Key::Name::Enter:
            // Needed when this key has just ended a search: the row still shows the search's
            // prompt, and the caller's own has to be back before the line is left.
            redraw();
            display.leave();
            return Outcome::Entered;
        case Key::Name::Tab:
            if (key.pasted) {
                if (previous != Last::Typing) {
                    keepForUndo();
                }
                insert("\t");
                last = Last::Typing;
            } else if (kind == PromptKind::FileName) {
                // With a key typed at any other kind of prompt, Tab changes nothing.
                complete();
            }
            return Outcome::Editing;
        case Key::Name::Backspace:
            if (key.alt) {
                kill(editorWordStart(line, cursor), cursor, true);
            } else if (cursor > 0) {
                erase(previousClusterStart(line, cursor), cursor);
            }
            return Outcome::Editing;
        case Key::Name::Delete:
            if (key.control) {
                kill(cursor, editorWordEnd(line, cursor), false);
            } else if (cursor < line.size()) {
                erase(cursor, nextClusterEnd(line, cursor));
            }
            return Outcome::Editing;
        case Key::Name::Left:
            if (key.control || key.alt) {
                cursor = editorWordStart(line, cursor);
            } else if (cursor > 0) {
                cursor = previousClusterStart(line, cursor);
            }
            return Outcome::Editing;
        case Key::Name::Right:
            if (key.control || key.alt) {
                cursor = editorWordEnd(line, cursor);
            } else if (cursor < line.size()) {
                cursor = nextClusterEnd(line, cursor);
            }
            return Outcome::Editing;
        case Key::Name::Home:
            cursor = 0;
            return Outcome::Editing;
        case Key::Name::End:
            cursor = line.size();
            return Outcome::Editing;
        case Key::Name::Up:
        case Key::Name::Down:
            recall(key.name == Key::Name::Up);
            return Outcome::Editing;
        case Key::Name::Resized:
            // A change of window size is no key of the user's: with `last` put back, a kill before
            // it and a kill after it still join. The loop in readLine then draws the line.
            last = previous;
            display.drawAllAgain();
            return Outcome::Editing;
        case Key::Name::Continued:
            last = previous;
            display.startOnThisRow();
            return Outcome::Editing;
        case Key::Name::Closed:
            closed = true;
            redraw();
            display.leave();
            // Text already typed counts as an entered line, so it reaches the caller and the
            // recall list; only an empty line ends the prompt here.
            return line.empty() ? Outcome::Ended : Outcome::Entered;
        case Key::Name::Unknown:
            return Outcome::Editing;
    }
    return Outcome::Editing;
}

TerminalLineEditor::Outcome TerminalLineEditor::handleControl(char32_t letter) {
    switch (letter) {
        case U'a':
            cursor = 0;
            break;
        case U'e':
            cursor = line.size();
            break;
        case U'b':
            if (cursor > 0) {
                cursor = previousClusterStart(line, cursor);
            }
            break;
        case U'f':
            if (cursor < line.size()) {
                cursor = nextClusterEnd(line, cursor);
            }
            break;
        case U'p':
        case U'n':
            recall(letter == U'p');
            break;
        case U'd':
            // Ctrl-D has two meanings: the end of input at an empty line, and otherwise Delete,
            // which does nothing at the end of the line.
            if (line.empty()) {
                display.leave();
                return Outcome::Ended;
            }
            if (cursor < line.size()) {
                erase(cursor, nextClusterEnd(line, cursor));
            }
            break;
        case U'z':
            // The end of input of a Windows console; at a terminal, Ctrl-Z
            // stops the program before any key is read. Elsewhere in a line
            // it does nothing.
            if (line.empty()) {
                display.leave();
                return Outcome::Ended;
            }
            break;
        case U'h':
            if (cursor > 0) {
                erase(previousClusterStart(line, cursor), cursor);
            }
            break;
        case U'k':
            kill(cursor, line.size(), false);
            break;
        case U'u':
            kill(0, cursor, true);
            break;
        case U'w':
            kill(shellWordStart(line, cursor), cursor, true);
            break;
        case U'y':
            yank();
            break;
        case U't':
            transpose();
            break;
        case U'_':
            undo();
            break;
        case U'r':
            // Keeps the line and cursor as they are now, for Ctrl-G, for a search text erased to
            // nothing, and for undo once the search ends.
            search = Search{{}, std::nullopt, false, {line, cursor}};
            break;
        default:
            break;
    }
    return Outcome::Editing;
}

void TerminalLineEditor::handleAlt(char32_t letter) {
    switch (letter) {
        case U'b':
            cursor = editorWordStart(line, cursor);
            break;
        case U'f':
            cursor = editorWordEnd(line, cursor);
            break;
        case U'd':
            kill(cursor, editorWordEnd(line, cursor), false);
            break;
        case U'u':
            changeCase(Case::Upper);
            break;
        case U'l':
            changeCase(Case::Lower);
            break;
        case U'c':
            changeCase(Case::Capital);
            break;
        case U'y':
            yankEarlier();
            break;
        default:
            break;
    }
}

TerminalLineEditor::Outcome TerminalLineEditor::handleInSearch(const Key& key) {
    const bool plain = key.name == Key::Name::Character && !key.control && !key.alt;
    if (plain && !isControl(key.character)) {
        appendUtf8(search->text, key.character);
        // The line found may match the longer text too, so it is tried again: with entry 5 found,
        // the bound is 6 and 5 comes first. Ctrl-R below passes 5 itself, and so goes on to entry
        // 4 and earlier.
        searchFrom(search->found ? *search->found + 1 : recallList().size());
        return Outcome::Editing;
    }
    const bool control = key.name == Key::Name::Character && key.control && !key.alt;
    if (control && key.character == U'r') {
        if (search->text.empty()) {
            search->text = lastSearched;
        }
        searchFrom(search->found ? *search->found : recallList().size());
        return Outcome::Editing;
    }
    if (control && key.character == U'g') {
        line = search->before.line;
        cursor = search->before.cursor;
        endSearch();
        return Outcome::Editing;
    }
    if (key.name == Key::Name::Backspace && !key.alt) {
        std::string& text = search->text;
        text.erase(previousClusterStart(text, text.size()));
        search->failed = false;
        if (text.empty()) {
            search->found.reset();
            line = search->before.line;
            cursor = search->before.cursor;
        } else {
            // A shorter text may match a newer line than the one shown, so the search starts over
            // from the newest.
            searchFrom(recallList().size());
        }
        return Outcome::Editing;
    }
    if (key.name == Key::Name::Unknown) {
        return Outcome::Editing;
    }
    if (key.name == Key::Name::Resized || key.name == Key::Name::Continued) {
        return handle(key);
    }
    // Any other key ends the search, and does its work on the line found;
    // Up and Down go on from there.
    if (line != search->before.line) {
        undoList.push_back(search->before);
    }
    if (search->found) {
        // If the line being typed was on show when the search began, it is saved for Down to
        // return to. If an earlier one was, `typed` already holds it and must not be overwritten.
        if (recalled == recallList().size()) {
            typed = search->before.line;
        }
        recalled = *search->found;
    }
    endSearch();
    last = Last::Other;
    return handle(key);
}

void TerminalLineEditor::endSearch() {
    // A search left with no text keeps the older text for the next Ctrl-R.
    if (!search->text.empty()) {
        lastSearched = std::move(search->text);
    }
    search.reset();
}

void TerminalLineEditor::searchFrom(std::size_t before) {
    const RecallList& list = recallList();
    const std::optional<RecallList::Match> match = list.findBefore(before, search->text);
    // A miss changes neither the line nor `found`, so the last match stays on show and the next
    // key goes on from it.
    if (!match) {
        search->failed = true;
        ring();
        return;
    }
    search->failed = false;
    search->found = match->index;
    line = list[match->index];
    cursor = match->offset;
}

// Has to be called before the line or cursor changes, since it stores both as they stand.
void TerminalLineEditor::keepForUndo() {
    undoList.push_back({line, cursor});
    if (undoList.size() > undoneAtMost) {
        undoList.erase(undoList.begin());
    }
}

// Takes no snapshot itself: typing takes one for a whole run and yank takes its own, so a new
// caller must see to it.
void TerminalLineEditor::insert(std::string_view text) {
    line.insert(cursor, text);
    cursor = clusterBoundary(line, cursor + text.size());
}

void TerminalLineEditor::erase(std::size_t from, std::size_t to) {
    keepForUndo();
    line.erase(from, to - from);
    cursor = clusterBoundary(line, from);
}

void TerminalLineEditor::kill(std::size_t from, std::size_t to, bool beforeCursor) {
    // An empty kill adds nothing, and the next kill starts a new one.
    if (from >= to) {
        return;
    }
    keepForUndo();
    // The bytes are handed over before the erase below, as the view points into the line. The
    // flags tell the ring on which side of the cursor they stood and whether the key before was a
    // kill too.
    kills.add(std::string_view(line).substr(from, to - from), beforeCursor, previous == Last::Kill);
    line.erase(from, to - from);
    cursor = clusterBoundary(line, from);
    last = Last::Kill;
}

void TerminalLineEditor::yank() {
    if (kills.empty()) {
        ring();
        return;
    }
    keepForUndo();
    yankStart = cursor;
    // Reckoned from the size of the kill, not from the cursor after the insert, which may have
    // moved on past a combining mark. At cursor 3, a kill of 4 bytes takes up 3 to 7.
    yankEnd = cursor + kills.yank().size();
    insert(kills.yank());
    last = Last::Yank;
}

void TerminalLineEditor::yankEarlier() {
    // The stored range holds only right after a yank, since another edit could have moved those
    // bytes. Setting `last` to Yank again below lets Alt-Y be repeated. No snapshot is taken, so
    // undo goes back to before the yank itself.
    if (previous != Last::Yank) {
        ring();
        return;
    }
    const std::string& earlier = kills.yankEarlier();
    line.replace(yankStart, yankEnd - yankStart, earlier);
    yankEnd = yankStart + earlier.size();
    cursor = clusterBoundary(line, yankEnd);
    last = Last::Yank;
}

// Swaps the clusters on either side of the cursor and steps past them: "abc" with the cursor at 1
// becomes "bac" with it at 2. At the end of the line the last two are swapped, so "abc" becomes
// "acb". With no cluster to the left to swap with, it rings.
void TerminalLineEditor::transpose() {
    std::size_t first = 0;
    std::size_t second = cursor;
    std::size_t end = cursor;
    if (cursor == line.size()) {
        second = previousClusterStart(line, cursor);
    } else {
        end = nextClusterEnd(line, cursor);
    }
    if (cursor == 0 || second == 0) {
        ring();
        return;
    }
    first = previousClusterStart(line, second);
    keepForUndo();
    line.replace(first, end - first,
                 line.substr(second, end - second) + line.substr(first, second - first));
    cursor = clusterBoundary(line, end);
}

void TerminalLineEditor::changeCase(Case wanted) {
    const std::size_t start = nextEditorWordStart(line, cursor);
    const std::size_t end = editorWordEnd(line, cursor);
    std::string changed;
    bool first = true;
    for (std::size_t at = start; at < end;) {
        const Utf8Character character = decodeUtf8(line, at);
        if (!character.valid) {
            // A byte that is not valid UTF-8 is copied unchanged, so changing case loses nothing
            // from the line.
            changed += line[at];
            ++at;
            continue;
        }
        char32_t codePoint = character.codePoint;
        if (wanted == Case::Upper || (wanted == Case::Capital && first)) {
            codePoint = upperCase(codePoint);
        } else {
            codePoint = lowerCase(codePoint);
        }
        // Marks before the first letter or digit do not use up the capital, but a digit does: the
        // word "3AB" becomes "3ab".
        if (isLetterOrDigit(character.codePoint)) {
            first = false;
        }
        appendUtf8(changed, codePoint);
        at += character.length;
    }
    // A word that already has the wanted case takes no snapshot, which would make one undo seem to
    // do nothing; the cursor still moves past it.
    if (std::string_view(line).substr(start, end - start) != changed) {
        keepForUndo();
        line.replace(start, end - start, changed);
    }
    // A letter may take a different number of bytes in its other case, so the new end comes from
    // the changed text and not from `end`.
    cursor = clusterBoundary(line, start + changed.size());
}

void TerminalLineEditor::undo() {
    if (undoList.empty()) {
        ring();
        return;
    }
    line = std::move(undoList.back().line);
    cursor = undoList.back().cursor;
    undoList.pop_back();
}

// With 3 entries, `recalled` runs from 0 to 3, where 3 is the typed line. The first Up saves that
// line and shows entry 2; Down from 2 brings it back. Entries are copied into the line, so editing
// one leaves the list as it was, and setLine's snapshot lets undo return to the edited text.
void TerminalLineEditor::recall(bool earlier) {
    const RecallList& list = recallList();
    if (earlier ? recalled == 0 : recalled >= list.size()) {
        ring();
        return;
    }
    if (earlier && recalled == list.size()) {
        typed = line;
    }
    recalled = earlier ? recalled - 1 : recalled + 1;
    setLine(recalled == list.size() ? typed : list[recalled]);
}

void TerminalLineEditor::setLine(std::string text) {
    keepForUndo();
    line = std::move(text);
    cursor = line.size();
}

void TerminalLineEditor::complete() {
    try {
        const std::string before = line.substr(0, cursor);
        const FileNameCompletion completion(before);
        const std::string completed = completion.completed();
        // Only the text before the cursor is completed, and what follows it stays. A Tab that adds
        // nothing rings, and a second one in a row lists the names if there are several. A Tab
        // that did add text also counts as the first.
        if (completed.size() > before.size()) {
            keepForUndo();
            line.replace(0, cursor, completed);
            cursor = completed.size();
        } else if (completion.matches().size() > 1 && previous == Last::Tab) {
            list(completion);
        } else {
            ring();
        }
    } catch (const std::exception&) {
        // Memory that ran out while the names were read: only the bell.
        ring();
    }
    last = Last::Tab;
}

void TerminalLineEditor::list(const FileNameCompletion& completion) {
    const Terminal::Size size = terminal.size();
    // A terminal that reports a width of 0 is treated as one column wide.
    const std::size_t columns = std::max<std::size_t>(size.columns, 1);
    display.leave();
    if (completion.asksBeforeListing(columns, size.rows)) {
        terminal.write(completion.question());
        Key answer;
        do {
            answer = terminal.readKey();
        } while (answer.name == Key::Name::Resized || answer.name == Key::Name::Continued);
        terminal.write("\n");
        if (answer.name == Key::Name::Closed) {
            // The end of input must not be lost as a mere answer: readLine takes it as its next
            // key and finishes the line. Any other key that does not ask for the list is dropped,
            // and the line is drawn again without it.
            unread = answer;
        }
        if (answer.name != Key::Name::Character || answer.control || answer.alt ||
            !FileNameCompletion::listsAfter(answer.character)) {
            return;
        }
    }
    terminal.write(completion.listing(columns));
}

}  // namespace verantis
