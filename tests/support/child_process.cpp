/*
 * Starts a program with its standard streams tied to pipes and drives it the way a typing user
 * would. The constructor forks and execs; send() then writes to the program, while waitFor() and
 * finish() both pull its output through readSome() into one growing buffer, so a position in that
 * buffer stays valid. A descriptor of -1 means that end is closed, and a pid of -1 means the
 * program has been waited for.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace verantis::testing {

namespace {

// Splits at white space with no regard for quotes, so "valgrind -q" gives two words; an unset or
// blank variable gives none.
std::vector<std::string> wrapperWords() {
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("VERANTIS_TEST_WRAPPER")) {
        std::istringstream split(wrapper);
        for (std::string word; split >> word;) {
            words.push_back(word);
        }
    }
    return words;
}

// A pipe whose ends the program does not inherit but through the standard
// streams. pipe2 would do it in one call, but macOS lacks it; the tests start
// one program at a time, so nothing can fork in between.
bool openPipe(int ends[2]) {
    if (::pipe(ends) != 0) {
        return false;
    }
    // Copies made by dup2 do not carry this flag, so the standard streams survive exec while the
    // original ends close. Otherwise the program would hold the writing end of its own input and
    // never see it end.
    return ::fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

std::string ChildProcess::programPath() {
    return VERANTIS_BINARY;
}

bool ChildProcess::underWrapper() {
    return !wrapperWords().empty();
}

ChildProcess::ChildProcess(Options options) {
    std::vector<std::string> args =
        options.ignoreWrapper ? std::vector<std::string>() : wrapperWords();
    if (options.command.empty()) {
        args.push_back(programPath());
    } else {
        args.insert(args.end(), options.command.begin(), options.command.end());
    }
    // These pointers lead into the strings of args, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int input[2];
    int output[2];
    if (!openPipe(input) || !openPipe(output)) {
        throw std::runtime_error("pipe failed");
    }
    pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    // Each failure in the child leaves through _exit, so it never runs the test's own clean-up:
    // 126 when the set-up fails, 127 when exec does.
    if (pid == 0) {
        ::dup2(input[0], STDIN_FILENO);
        // Standard error first: a file opened after standard output is
        // closed would take its number.
        // A file that cannot be opened ends the child as a failed chdir does.
        const auto redirect = [](const std::string& path, int flags, int target) {
            const int sink = ::open(path.c_str(), flags, 0644);
            if (sink < 0 || ::dup2(sink, target) < 0) {
                ::_exit(126);
            }
            // If the target number was free, open may have returned it; closing it then would undo
            // the redirection.
            if (sink != target) {
                ::close(sink);
            }
        };
        // Both files are opened before the chdir, so relative paths start at the test's folder,
        // not at workingDir.
        if (!options.stderrPath.empty()) {
            redirect(options.stderrPath, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        }
        if (options.stdoutPath == "-") {
            ::close(STDOUT_FILENO);
        } else if (!options.stdoutPath.empty()) {
            // Without O_CREAT the file must already exist.
            redirect(options.stdoutPath, O_WRONLY, STDOUT_FILENO);
        } else {
            ::dup2(output[1], STDOUT_FILENO);
        }
        if (::chdir(options.workingDir.c_str()) != 0) {
            ::_exit(126);
        }
        // putenv keeps the pointer instead of copying, which holds here because options lives
        // until exec.
        for (std::string& setting : options.environment) {
            ::putenv(setting.data());
        }
        if (options.beforeExec) {
            options.beforeExec();
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    toChild = input[1];
    fromChild = output[0];
    ::signal(SIGPIPE, SIG_IGN);
}

// A positive pid means finish() has not collected the program. The check also keeps -1 away from
// kill, where it would address every process.
ChildProcess::~ChildProcess() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    closeInput();
    if (fromChild >= 0) {
        ::close(fromChild);
    }
}

// One write may take only part of the text, so the loop goes on with the rest. SIGPIPE is ignored,
// so writing to a program that has ended returns an error here, and the remaining text is dropped
// silently.
void ChildProcess::send(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(toChild, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ChildProcess::closeInput() {
    if (toChild >= 0) {
        ::close(toChild);
        toChild = -1;
    }
}

// Returns false both for a timeout and for the end of the output; callers tell them apart by
// fromChild, which is -1 only after the end or a read error.
bool ChildProcess::readSome(std::chrono::milliseconds timeout) {
    if (fromChild < 0) {
        return false;
    }
    pollfd ready{fromChild, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    char chunk[65536];
    const ssize_t got = ::read(fromChild, chunk, sizeof chunk);
    if (got <= 0) {
        ::close(fromChild);
        fromChild = -1;
        return false;
    }
    captured.append(chunk, static_cast<std::size_t>(got));
    return true;
}

bool ChildProcess::waitFor(std::string_view text, std::chrono::milliseconds timeout,
                           std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Output that arrived earlier is searched first, so text already captured is found without
    // reading.
    while (captured.find(text, from) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (!readSome(left) && fromChild < 0)) {
            return captured.find(text, from) != std::string::npos;
        }
    }
    return true;
}

int ChildProcess::finish(std::chrono::milliseconds timeout) {
    closeInput();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The output is drained before the wait, since a program blocked on a full pipe would never
    // end. Slices of 100 ms let the loop notice the deadline, which both loops share.
    while (fromChild >= 0 && std::chrono::steady_clock::now() < deadline) {
        readSome(std::chrono::milliseconds(100));
    }
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // The number may be reused once collected, so the destructor must not signal it.
            pid = -1;
            signalled = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(10000);
    }
    // pid is still set here, so the destructor kills the program.
    return -1;
}

}  // namespace verantis::testing
