#pragma once

#include <string_view>

namespace verantis {

// The signals that reach the program while a line is edited at the terminal,
// handled by the program itself for as long as an object of this class lives
// (one line's read). Each handler acts on this process alone, never on the
// process group, so that a script or supervisor that started the program goes
// on. The terminal is touched only while the program is in the foreground,
// and only with async-signal-safe calls.
//
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT: the terminal's settings as they were
//   before the line was read are put back, then the signal's earlier action,
//   and the signal is raised again, so that the program ends by it (Ctrl-C:
//   status 130). A signal that was ignored stays ignored.
// - SIGTSTP (Ctrl-Z): the same settings are put back and the program stops;
//   SIGCONT (fg) puts the editor's settings back, and the line is to be drawn
//   again (continued()). Continued in the background (bg), where a later fg
//   sends no SIGCONT, the editor's settings wait for takeTerminal().
// - SIGWINCH: the editor is to read the screen's size again (resized()).
//
// Bracketed paste, which the editor turns on for a line, is turned off with
// the settings put back, and on again with the editor's, so that the shell
// never reads a paste's markers.
//
// Handlers restart the calls they interrupt, all but a wait for input
// (poll), which the editor's reader then starts again after it has done what
// continued() and resized() ask.
class TerminalSignals {
  public:
    static constexpr std::string_view bracketedPasteOn = "\033[?2004h";
    static constexpr std::string_view bracketedPasteOff = "\033[?2004l";

    // Saves the terminal's settings and installs the handlers.
    TerminalSignals();
    // Puts back the actions that were there before.
    ~TerminalSignals();

    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // Keeps the terminal's settings as they are now, the editor's own, for
    // SIGCONT to put back. Called once the editor has set them.
    static void keepEditingSettings();

    // Whether the program was continued since the last call; the line is to
    // be drawn again, after takeTerminal().
    static bool continued();
    // Puts the editor's settings on the terminal, outside a handler. In the
    // background this first stops the program (SIGTTOU) until it is brought
    // to the foreground; a terminal still not in its hands is left alone.
    static void takeTerminal();
    // Whether the screen changed size since the last call.
    static bool resized();
};

}  // namespace verantis
