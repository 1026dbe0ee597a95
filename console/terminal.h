#pragma once

#include <cstddef>
#include <string_view>

#include "console/key.h"

namespace verantis {

// The platform seam below the line editor: the few calls that differ between
// a POSIX terminal and a Windows console. The editor's logic is written once
// over it; tests give it a fake terminal with scripted keys and a model of
// the screen.
//
// What the editor writes is UTF-8 text and this small set of VT sequences,
// which every adapter must carry out: "\r" (to the row's first column), "\n"
// (to the first column of the next row, scrolling at the bottom), "\a" (the
// bell), ESC [ n A / B / C / D (the cursor up, down,
// right, left by n >= 1), ESC [ K (erase to the end of the row) and ESC [ J
// (erase to the end of the screen). Text wraps at the last column as a VT
// terminal wraps it: the cursor waits there until the next character.
class Terminal {
  public:
    struct Size {
        std::size_t columns = 0;
        std::size_t rows = 0;  // 0: not known
    };

    virtual ~Terminal() = default;

    // Takes the terminal into the mode in which keys are read one by one
    // and nothing is echoed, for one line; false where it cannot, and the
    // line is then not edited. endLine() puts the terminal back as it was.
    virtual bool beginLine() = 0;
    virtual void endLine() = 0;

    // Waits for the next key or event.
    virtual Key readKey() = 0;

    virtual void write(std::string_view output) = 0;

    // The screen's size now; columns is never 0.
    virtual Size size() = 0;
};

}  // namespace verantis
