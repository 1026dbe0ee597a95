#pragma once

#include <termios.h>

#include <optional>
#include <string_view>

#include "console/key_decoder.h"
#include "console/terminal.h"
#include "console/terminal_signals.h"

namespace verantis {

// The POSIX terminal on standard input and output, for the line editor.
//
// For one line it is in raw mode: keys are read as they are typed, not
// echoed, and Ctrl-V, Ctrl-O, Ctrl-S and Ctrl-Q are keys, not the terminal's
// own; Ctrl-C, Ctrl-Z and Ctrl-\ stay signals, which TerminalSignals handles
// for that line. Bracketed paste is on for the line too, so that a paste
// reads as typed text.
class PosixTerminal : public Terminal {
  public:
    PosixTerminal() = default;
    ~PosixTerminal() override;

    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    bool beginLine() override;
    void endLine() override;

    // A lone ESC, or a sequence cut short, is taken as it stands when no
    // byte follows it within a short wait. The end of the input, a read
    // error and a terminal that no longer takes output all give Closed.
    Key readKey() override;

    // Writes all of `output`. Where the terminal refuses it (hung up, gone),
    // the rest is dropped and the input is taken as ended: a line cannot be
    // edited where it cannot be seen.
    void write(std::string_view output) override;

    // 80 columns where the terminal does not say.
    Size size() override;

  private:
    // The settings before the line, put back at its end.
    termios normalSettings{};
    std::optional<TerminalSignals> signals;
    KeyDecoder decoder;
    bool closed = false;
};

}  // namespace verantis
