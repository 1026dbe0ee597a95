/*
 * Plays a script of keys to the line editor and carries out its output on the screen model.
 * readKey first keeps a picture of the screen, then takes one step, whose resize and foreign
 * output are applied before its key is returned. Once the script is empty it gives Closed keys.
 */
#include "tests/support/scripted_terminal.h"

#include <stdexcept>

namespace verantis::testing {

void ScriptedTerminal::continueAfter(std::string shellOutput) {
    Key continued;
    continued.name = Key::Name::Continued;
    script.push_back({continued, std::nullopt, std::move(shellOutput)});
}

void ScriptedTerminal::add(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        add(key);
    }
}

void ScriptedTerminal::resizeTo(std::size_t columns, std::size_t rows) {
    Key resized;
    resized.name = Key::Name::Resized;
    script.push_back({resized, Size{columns, rows}, {}});
}

bool ScriptedTerminal::beginLine() {
    if (refusesEditing) {
        return false;
    }
    ++linesBegun;
    return true;
}

Key ScriptedTerminal::readKey() {
    // Taken before the next step touches the screen, so the last moment shows what the editor drew
    // for the key before, not what it does with the last key.
    Moment now{{}, screen.cursorRow(), screen.cursorColumn()};
    for (std::size_t row = 0; row < screen.rows(); ++row) {
        now.rows.push_back(screen.row(row));
    }
    moments.push_back(std::move(now));
    if (script.empty()) {
        // Turns an endless loop into a failed test: the editor may see Closed a hundred times, and
        // the next read throws.
        if (++readsAfterClosing > 100) {
            throw std::runtime_error("the editor goes on reading a closed input");
        }
        Key closed;
        closed.name = Key::Name::Closed;
        return closed;
    }
    const Step step = script.front();
    script.pop_front();
    if (step.resize) {
        screen.resize(step.resize->columns, step.resize->rows);
    }
    // Bypasses write, so that output, which holds what the editor wrote, does not gain the shell's
    // text.
    screen.write(step.othersOutput);
    return step.key;
}

void ScriptedTerminal::write(std::string_view written) {
    output += written;
    screen.write(written);
}

}  // namespace verantis::testing
