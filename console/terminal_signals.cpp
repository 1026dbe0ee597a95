#include "console/terminal_signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace verantis {

namespace {

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::size_t handledCount = std::size(handledSignals);

// What each signal did before, and whether this class's handler replaced it.
struct sigaction earlier[handledCount];
bool replaced[handledCount];

// Written only while no handler reads it: before the handlers are installed,
// or before the flag that says it is there is set.
termios normalSettings;
termios editingSettings;

static_assert(std::atomic<bool>::is_always_lock_free, "the handlers share flags");
std::atomic<bool> haveNormalSettings{false};
std::atomic<bool> haveEditingSettings{false};
std::atomic<bool> wasContinued{false};
std::atomic<bool> wasResized{false};

const struct sigaction& earlierAction(int signal) {
    std::size_t i = 0;
    while (i + 1 < handledCount && handledSignals[i] != signal) {
        ++i;
    }
    return earlier[i];
}

// Whether the terminal took `settings`. A process in the background that
// sets the terminal would be stopped, and would change what the foreground's
// process set, so it leaves it alone. A failure leaves the terminal as it
// is: there is nothing else a handler can do about it.
bool setTerminal(const termios& settings) {
    return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp() &&
           ::tcsetattr(STDIN_FILENO, TCSADRAIN, &settings) == 0;
}

// Bracketed paste goes with the settings: on with the editor's, off with
// the normal ones. Written once the settings were taken, so in the
// foreground; a short write leaves the mode as the terminal has it.
void setTerminalAndPasteMode(const termios& settings, std::string_view pasteMode) {
    if (setTerminal(settings)) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDOUT_FILENO, pasteMode.data(), pasteMode.size());
    }
}

void putNormalSettingsBack() {
    if (haveNormalSettings) {
        if (haveEditingSettings) {
            setTerminalAndPasteMode(normalSettings, TerminalSignals::bracketedPasteOff);
        } else {
            setTerminal(normalSettings);
        }
    }
}

extern "C" void endBySignal(int signal) {
    const int savedErrno = errno;
    putNormalSettingsBack();
    errno = savedErrno;
    ::sigaction(signal, &earlierAction(signal), nullptr);
    // Delivered once this handler returns, with the earlier action.
    ::raise(signal);
}

extern "C" void stopBySignal(int signal) {
    const int savedErrno = errno;
    putNormalSettingsBack();
    struct sigaction ours {};
    ::sigaction(signal, &earlierAction(signal), &ours);
    ::raise(signal);
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, signal);
    // The program stops here, and goes on from here once continued.
    ::sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
    ::sigaction(signal, &ours, nullptr);
    errno = savedErrno;
}

extern "C" void continueAfterStop(int /*signal*/) {
    const int savedErrno = errno;
    // Continued in the background (bg), the program leaves the terminal to
    // the foreground here; the reader then takes it back (takeTerminal).
    if (haveEditingSettings) {
        setTerminalAndPasteMode(editingSettings, TerminalSignals::bracketedPasteOn);
        wasContinued = true;
    }
    errno = savedErrno;
}

extern "C" void noteResize(int /*signal*/) {
    wasResized = true;
}

using Handler = void (*)(int);

Handler handlerOf(int signal) {
    switch (signal) {
        case SIGTSTP:
            return stopBySignal;
        case SIGCONT:
            return continueAfterStop;
        case SIGWINCH:
            return noteResize;
        default:
            return endBySignal;
    }
}

}  // namespace

TerminalSignals::TerminalSignals() {
    haveNormalSettings = ::tcgetattr(STDIN_FILENO, &normalSettings) == 0;
    haveEditingSettings = false;
    wasContinued = false;
    wasResized = false;
    for (std::size_t i = 0; i < handledCount; ++i) {
        const int signal = handledSignals[i];
        replaced[i] = false;
        // A signal that cannot be looked at keeps its action.
        if (::sigaction(signal, nullptr, &earlier[i]) != 0) {
            continue;
        }
        // A signal ignored by whoever started the program (nohup, a shell
        // without job control) stays ignored.
        if (earlier[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction handling {};
        handling.sa_handler = handlerOf(signal);
        sigemptyset(&handling.sa_mask);
        handling.sa_flags = SA_RESTART;
        replaced[i] = ::sigaction(signal, &handling, nullptr) == 0;
    }
}

TerminalSignals::~TerminalSignals() {
    for (std::size_t i = 0; i < handledCount; ++i) {
        if (replaced[i]) {
            ::sigaction(handledSignals[i], &earlier[i], nullptr);
        }
    }
    haveNormalSettings = false;
    haveEditingSettings = false;
}

void TerminalSignals::keepEditingSettings() {
    if (!haveEditingSettings) {
        haveEditingSettings = ::tcgetattr(STDIN_FILENO, &editingSettings) == 0;
    }
}

void TerminalSignals::takeTerminal() {
    if (!haveEditingSettings) {
        return;
    }
    // Stops until fg, as a read from the background would; where SIGTTOU is
    // ignored the program goes on, and leaves the foreground's settings be.
    if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) {
        ::raise(SIGTTOU);
    }
    // A failure leaves the terminal as it is; the line is drawn again all
    // the same.
    setTerminalAndPasteMode(editingSettings, bracketedPasteOn);
}

bool TerminalSignals::continued() {
    return wasContinued.exchange(false);
}

bool TerminalSignals::resized() {
    return wasResized.exchange(false);
}

}  // namespace verantis
