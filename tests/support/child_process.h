#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace verantis::testing {

// The built program, run through pipes as a user at a terminal would drive it:
// tests wait for a prompt to become visible before they type the next line.
class ChildProcess {
  public:
    struct Options {
        // The program and its arguments; the built verantis when empty.
        std::vector<std::string> command;
        std::string workingDir = ".";
        // Runs in the child just before exec, e.g. to set resource limits.
        std::function<void()> beforeExec;
        // Where standard output goes instead of the pipe (e.g. "/dev/full"),
        // or "-" to start the program with standard output closed.
        std::string stdoutPath;
        // A file that receives standard error instead of the test's own.
        std::string stderrPath;
        // Extra environment of the program, as NAME=value.
        std::vector<std::string> environment;
        // Runs the command as it is, never under VERANTIS_TEST_WRAPPER.
        bool ignoreWrapper = false;
    };

    // Starts the program; when VERANTIS_TEST_WRAPPER is set (for example to a
    // valgrind command line), the program runs under it.
    explicit ChildProcess(Options options);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    static std::string programPath();
    static bool underWrapper();

    void send(std::string_view text);
    void closeInput();

    // Reads until `text` occurs in the output after `from` or the timeout
    // passes; true when it occurred.
    bool waitFor(std::string_view text, std::chrono::milliseconds timeout, std::size_t from = 0);

    // Closes the input, reads the rest of the output and returns the exit
    // status, or -1 if the program was ended by a signal or did not end within
    // the timeout (it is then killed).
    int finish(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    const std::string& output() const { return captured; }
    // The signal that ended the program, once finish() saw it end by one.
    int endingSignal() const { return signalled; }
    pid_t processId() const { return pid; }

  private:
    bool readSome(std::chrono::milliseconds timeout);

    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string captured;
    int signalled = 0;
};

}  // namespace verantis::testing
