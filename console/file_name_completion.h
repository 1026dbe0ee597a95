#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verantis {

// Tab at the file-name prompt, as the shells complete a file name, but with
// the names the user types there: a save adds ".txt" to the name typed, so a
// file "X.txt" is offered as "X". What was typed is a folder, up to its last
// '/' (the current folder where there is none), and the start of a name in
// that folder. Plain code over the file system's names, so that every
// platform's editor completes and lists the same way.
class FileNameCompletion {
  public:
    // Up to this many matches are listed without a question, as readline
    // lists them.
    static constexpr std::size_t listedUnasked = 100;

    // Reads the folder now (FolderNames); one that cannot be read, or not to
    // its end, has no matches.
    explicit FileNameCompletion(std::string_view typed);

    // The names in the folder that begin with the start typed, as they are
    // typed, in byte order: each file whose name ends in ".txt" without it,
    // each folder with a '/' after it. Other files, the temporary ones that a
    // save makes among them, are never offered, nor a file named ".txt"
    // alone, nor a name holding a control character (C0, DEL, C1: a newline
    // among them), which the line could not hold. Hidden names are matched
    // too.
    const std::vector<std::string>& matches() const { return names; }

    // What the typed text becomes: the one match whole; the longest common
    // start of several, never cut inside a UTF-8 character; the typed text
    // itself where nothing matches.
    std::string completed() const;

    // Whether to ask question() before the listing, on a screen `width`
    // columns wide and `height` lines high: where there are more than
    // listedUnasked matches, or more rows than fit on the screen with the
    // line drawn again below them. A height of 0 is not known, and only the
    // count then decides.
    bool asksBeforeListing(std::size_t width, std::size_t height) const;

    // "Display all N possibilities? (y or n)", without a line end.
    std::string question() const;
    // Whether the key that answers question() lists the matches: only y (or
    // Y) does; any other key leaves the line as it was.
    static bool listsAfter(char32_t answer);

    // The matches in columns, down then across, for a screen `width` columns
    // wide: each column as wide as the widest name on the screen
    // (displayWidth) and two spaces, as the shells list them. A byte of a
    // name that is no UTF-8 is shown as '?'. Every row ends with '\n'.
    std::string listing(std::size_t width) const;

  private:
    struct Layout {
        std::size_t columnWidth = 0;
        std::size_t rows = 0;
    };
    Layout layout(std::size_t width) const;

    std::string folder;
    std::string start;
    std::vector<std::string> names;
};

}  // namespace verantis
