#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "tests/support/screen_model.h"

namespace verantis::testing {

// A terminal for the line editor's tests: keys from a script, output carried
// out on a ScreenModel of the size set, and resizes as keys of the script.
// Past the script's end the input is closed.
class ScriptedTerminal : public Terminal {
  public:
    ScriptedTerminal(std::size_t columns, std::size_t rows) : screen(columns, rows) {}

    void add(const Key& key) { script.push_back({key, std::nullopt, {}}); }
    void add(const std::vector<Key>& keys);
    // A Resized key, the screen resized as it is read.
    void resizeTo(std::size_t columns, std::size_t rows);
    // A Continued key, after `shellOutput` was written on the screen while
    // the program was stopped.
    void continueAfter(std::string shellOutput);

    bool beginLine() override;
    void endLine() override { ++linesEnded; }
    Key readKey() override;
    void write(std::string_view written) override;
    Size size() override { return {screen.columns(), screen.rows()}; }

    std::size_t keysLeft() const { return script.size(); }

    // The screen as each key was read: after the editor had drawn what the
    // key before did.
    struct Moment {
        std::vector<std::string> rows;
        std::size_t cursorRow = 0;
        std::size_t cursorColumn = 0;
    };
    std::vector<Moment> moments;

    ScreenModel screen;
    // All that was written.
    std::string output;
    // beginLine() fails, as where raw mode cannot be set.
    bool refusesEditing = false;
    std::size_t linesBegun = 0;
    std::size_t linesEnded = 0;
    // Reads past the script's end; an editor that goes on reading a closed
    // input would loop.
    std::size_t readsAfterClosing = 0;

  private:
    struct Step {
        Key key;
        std::optional<Size> resize;
        std::string othersOutput;
    };
    std::deque<Step> script;
};

}  // namespace verantis::testing
