#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace verantis::bench {

// A command run at a terminal of its own (a pseudo-terminal 80 by 24, TERM
// xterm, C.UTF-8), as a person would start it, whose output is read as it
// comes. Ended (SIGKILL) when the session goes.
class TerminalSession {
  public:
    TerminalSession(const std::vector<std::string>& command, const std::string& workingDir);
    ~TerminalSession();

    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    void send(std::string_view keys) const;

    // Reads until `text` has come after what earlier waits found, or the
    // timeout passes; true when it came.
    bool waitFor(std::string_view text, std::chrono::milliseconds timeout);

  private:
    int terminal = -1;
    pid_t pid = -1;
    std::string output;
    std::size_t searchedTo = 0;
};

}  // namespace verantis::bench
