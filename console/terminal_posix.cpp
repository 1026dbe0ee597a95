#include "console/terminal_posix.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace verantis {

namespace {

// How long a lone ESC or a cut sequence waits for the rest of its key. A
// terminal sends a key's bytes together; a person takes longer than this
// between ESC and the next key.
constexpr int escapeWaitMilliseconds = 75;

}  // namespace

PosixTerminal::~PosixTerminal() {
    endLine();
}

bool PosixTerminal::beginLine() {
    if (closed) {
        return false;
    }
    // What the program wrote through its streams comes before the prompt.
    std::cout.flush();
    std::fflush(stdout);
    if (::tcgetattr(STDIN_FILENO, &normalSettings) != 0) {
        return false;
    }
    signals.emplace();
    termios raw = normalSettings;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    // "\n" goes to the next row's first column, as the editor writes it.
    raw.c_oflag |= OPOST | ONLCR;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) {
        signals.reset();
        return false;
    }
    TerminalSignals::keepEditingSettings();
    write(TerminalSignals::bracketedPasteOn);
    return true;
}

void PosixTerminal::endLine() {
    if (!signals) {
        return;
    }
    write(TerminalSignals::bracketedPasteOff);
    // A failure leaves the terminal as it is: nothing else can be done here,
    // and the shell puts its own settings back.
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &normalSettings);
    signals.reset();
}

Key PosixTerminal::readKey() {
    for (;;) {
        if (decoder.hasKey()) {
            return decoder.takeKey();
        }
        if (closed) {
            return Key{Key::Name::Closed};
        }
        // What the signals asked for, once a wait for input was cut short.
        if (TerminalSignals::continued()) {
            TerminalSignals::takeTerminal();
            // Stopped again while it took the terminal (continued in the
            // background), it was continued once more: one redraw for both.
            TerminalSignals::continued();
            return Key{Key::Name::Continued};
        }
        if (TerminalSignals::resized()) {
            return Key{Key::Name::Resized};
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, decoder.holdsPart() ? escapeWaitMilliseconds : -1);
        if (ready < 0) {
            if (errno != EINTR) {
                closed = true;
            }
            continue;
        }
        if (ready == 0) {
            decoder.flush();
            continue;
        }
        char bytes[256];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            // What was begun is taken as it stands before the end.
            decoder.flush();
            closed = true;
            continue;
        }
        decoder.feed(std::string_view(bytes, static_cast<std::size_t>(got)));
    }
}

void PosixTerminal::write(std::string_view output) {
    while (!output.empty() && !closed) {
        const ssize_t written = ::write(STDOUT_FILENO, output.data(), output.size());
        if (written > 0) {
            output.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EAGAIN) {
            // Standard output was left non-blocking by whoever shares it.
            pollfd room{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&room, 1, -1);
        } else if (written == 0 || errno != EINTR) {
            closed = true;
        }
    }
}

Terminal::Size PosixTerminal::size() {
    winsize window{};
    Size size{80, 0};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0) {
        if (window.ws_col > 0) {
            size.columns = window.ws_col;
        }
        size.rows = window.ws_row;
    }
    return size;
}

}  // namespace verantis
