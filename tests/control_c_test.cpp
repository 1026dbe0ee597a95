// The console's Ctrl-C that comes during a save, sent to the built program
// in a console of its own: it waits for the save, then ends the program as
// an unhandled Ctrl-C ends it on Windows, with the new file in place and no
// temporary file left.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using testing::ScratchDir;

// The exit status of a program that an unhandled Ctrl-C ended.
constexpr DWORD endedByControlC = 0xC000013A;

// The built program, started in a new console with its standard streams on
// pipes, so that its console carries nothing but the event. To send it, the
// test process leaves its own console, if it has one (a test runner's pipes
// are none), joins the program's and ignores the event itself.
class ProgramInItsOwnConsole {
  public:
    explicit ProgramInItsOwnConsole(const std::filesystem::path& program) {
        SECURITY_ATTRIBUTES inherited{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr,
                                      TRUE};
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        if (::CreatePipe(&childInput, &input, &inherited, 0) == 0) {
            return;
        }
        if (::CreatePipe(&output, &childOutput, &inherited, 0) == 0) {
            ::CloseHandle(childInput);
            return;
        }
        // Only the program's ends are inherited; a failure would leave the
        // test's ends open in the program too, which changes nothing here.
        ::SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = static_cast<DWORD>(sizeof(startup));
        startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = childOutput;
        std::wstring command = L"\"" + program.wstring() + L"\"";
        const BOOL started =
            ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                             CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &process);
        ::CloseHandle(childInput);
        ::CloseHandle(childOutput);
        if (started == 0) {
            process = {};
            return;
        }
        reader = std::thread([this] {
            char chunk[4096];
            DWORD got = 0;
            while (::ReadFile(output, chunk, static_cast<DWORD>(sizeof(chunk)), &got, nullptr) !=
                       0 &&
                   got > 0) {
                captured.append(chunk, got);
            }
        });
        ::FreeConsole();
        // The new console may not take another process at once.
        for (int attempt = 0; attempt < 200 && !attached; ++attempt) {
            attached = ::AttachConsole(process.dwProcessId) != 0;
            if (!attached) {
                ::Sleep(25);
            }
        }
        ::SetConsoleCtrlHandler(nullptr, TRUE);
    }

    ~ProgramInItsOwnConsole() {
        if (process.hProcess != nullptr) {
            if (!hasEnded(60000)) {
                ::TerminateProcess(process.hProcess, 1);
                ::WaitForSingleObject(process.hProcess, INFINITE);
            }
            ::CloseHandle(process.hProcess);
            ::CloseHandle(process.hThread);
        }
        // The program's end breaks both pipes, which ends both threads.
        if (writer.joinable()) {
            writer.join();
        }
        if (reader.joinable()) {
            reader.join();
        }
        for (HANDLE pipe : {input, output}) {
            if (pipe != nullptr) {
                ::CloseHandle(pipe);
            }
        }
        ::SetConsoleCtrlHandler(nullptr, FALSE);
        ::FreeConsole();
    }

    ProgramInItsOwnConsole(const ProgramInItsOwnConsole&) = delete;
    ProgramInItsOwnConsole& operator=(const ProgramInItsOwnConsole&) = delete;

    bool ready() const { return process.hProcess != nullptr && attached; }

    // Writes all of `text`, which the program reads as it goes, on a thread
    // of its own, so that the caller can watch the folder meanwhile.
    void type(std::string text) {
        writer = std::thread([this, text = std::move(text)] {
            std::size_t done = 0;
            DWORD wrote = 0;
            while (done < text.size() && ::WriteFile(input, text.data() + done,
                                                     static_cast<DWORD>(std::min<std::size_t>(
                                                         text.size() - done, 1 << 20)),
                                                     &wrote, nullptr) != 0) {
                done += wrote;
            }
            typed = true;
        });
    }

    // To every process of the console: the program, and this one, which
    // ignores it.
    bool sendControlC() { return ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0; }

    bool hasEnded(DWORD milliseconds) {
        return ::WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0;
    }

    // Ends the program's input once all of it was written; a program that
    // stopped reading before that is ended.
    void endInput() {
        if (!typed) {
            ::TerminateProcess(process.hProcess, 1);
            return;
        }
        writer.join();
        ::CloseHandle(input);
        input = nullptr;
    }

    // Once the program has ended.
    DWORD status() {
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
    std::string takeOutput() {
        reader.join();
        return captured;
    }

  private:
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    bool attached = false;
    std::thread writer;
    std::atomic<bool> typed{false};
    std::thread reader;
    std::string captured;
};

// What one session gave.
struct Session {
    // Whether the event was sent while the save's temporary file was there.
    bool sentDuringSave = false;
    DWORD status = 0;
    std::string output;
};

// Four long chat lines, then the conversation saved to log.txt, and the
// event as soon as anything shows in the folder.
Session saveInterrupted(const std::filesystem::path& program, const std::string& line) {
    Session session;
    ProgramInItsOwnConsole running(program);
    if (!running.ready()) {
        ADD_FAILURE() << "the program did not start in a console of its own";
        return session;
    }
    std::string text = "Ann\n1\n1\n";
    for (int i = 0; i < 4; ++i) {
        text += line + "\n";
    }
    running.type(text + "quit\n\n4\nlog\n");
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!sent && !running.hasEnded(0) && std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        const std::filesystem::directory_iterator first(".", ignored);
        if (first != std::filesystem::directory_iterator()) {
            session.sentDuringSave = first->path().filename() != "log.txt";
            sent = running.sendControlC();
        }
        std::this_thread::yield();
    }
    EXPECT_TRUE(sent) << "no save was seen, or the event could not be sent";
    // A Ctrl-C that was swallowed leaves the program at its next prompt.
    if (!running.hasEnded(10000)) {
        running.endInput();
    }
    running.hasEnded(60000);
    session.status = running.status();
    session.output = running.takeOutput();
    return session;
}

TEST(ControlC, DuringASaveWaitsForItThenEndsTheProgram) {
    const std::filesystem::path program = std::filesystem::absolute(VERANTIS_BINARY);
    // Between the temporary file's showing and the event's coming, the save
    // may be over: the program then goes on and says so. It is run again
    // with longer lines, whose save lasts longer; the last run counts
    // whatever came.
    constexpr std::size_t longest = 16;
    for (std::size_t megabytes = 4; megabytes <= longest; megabytes *= 2) {
        SCOPED_TRACE(std::to_string(megabytes) + " MiB a line");
        ScratchDir scratch;
        const std::string line = "hello " + std::string(megabytes << 20, 'x');
        const Session session = saveInterrupted(program, line);
        const bool reported =
            session.output.find("Conversation saved to log.txt") != std::string::npos;
        if ((reported || !session.sentDuringSave) && megabytes < longest) {
            continue;
        }
        EXPECT_TRUE(session.sentDuringSave) << "the save was over before anything showed";
        EXPECT_FALSE(reported) << "the program went on after the save";
        EXPECT_EQ(session.status, endedByControlC);
        EXPECT_EQ(scratch.listing(), "log.txt\n");
        std::string expected;
        for (int i = 0; i < 4; ++i) {
            expected += "You: " + line + "\r\nBot: Hello Ann! Nice to meet you! \r\n";
        }
        const std::string saved = ScratchDir::read("log.txt");
        EXPECT_TRUE(saved == expected) << "log.txt holds " << saved.size() << " bytes, not the "
                                       << expected.size() << " of the conversation";
        return;
    }
}

}  // namespace
}  // namespace verantis
