/*
 * Starts a command in a child process on a pseudo-terminal and drives it from the other end. The
 * constructor sets the window size before the fork, so the command finds it from the start; send
 * then writes keys to the parent's end. Output is read only inside waitFor, which appends it to a
 * growing buffer and moves a search mark past each match, so successive waits must follow the
 * order in which the texts appear.
 */
#include "bench/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace verantis::bench {

TerminalSession::TerminalSession(const std::vector<std::string>& command,
                                 const std::string& workingDir) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string side = ::ptsname(terminal);
    const winsize size{24, 80, 0, 0};
    ::ioctl(terminal, TIOCSWINSZ, &size);
    std::vector<std::string> args = command;
    // The pointers lead into args, a writable copy that must stay unchanged until execvp; both are
    // built before the fork, which spares the child the work.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // The terminal becomes the new session's own, on all three streams.
        ::setsid();
        const int own = ::open(side.c_str(), O_RDWR);
        // _exit leaves the parent's copied exit handlers and stream buffers alone.
        if (own < 0 || ::chdir(workingDir.c_str()) != 0) {
            ::_exit(127);
        }
        ::dup2(own, STDIN_FILENO);
        ::dup2(own, STDOUT_FILENO);
        ::dup2(own, STDERR_FILENO);
        ::setenv("TERM", "xterm", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_CTYPE");
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
}

TerminalSession::~TerminalSession() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(terminal);
}

void TerminalSession::send(std::string_view keys) const {
    // A write may take only some of the keys, and the rest goes round again.
    while (!keys.empty()) {
        const ssize_t written = ::write(terminal, keys.data(), keys.size());
        if (written < 0 && errno != EINTR) {
            throw std::runtime_error("the terminal takes no keys");
        }
        if (written > 0) {
            keys.remove_prefix(static_cast<std::size_t>(written));
        }
    }
}

bool TerminalSession::waitFor(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Searching everything after the mark again finds a text split between two reads. A
        // 5-character text found at 12 sets the mark to 17; a failed wait leaves it where it was.
        const std::size_t found = output.find(text, searchedTo);
        if (found != std::string::npos) {
            searchedTo = found + text.size();
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char bytes[4096];
        const ssize_t got = ::read(terminal, bytes, sizeof bytes);
        if (got <= 0) {
            return false;  // the command ended, or its terminal closed
        }
        output.append(bytes, static_cast<std::size_t>(got));
    }
}

}  // namespace verantis::bench
