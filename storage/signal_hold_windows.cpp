// The console's Ctrl-C, Ctrl-Break and close events met by a handler of the
// program's own while a save runs. Ctrl-C and Ctrl-Break are only remembered;
// a close keeps the handler waiting (the system ends the program when it
// returns) until the save is done. Either way the program then ends as an
// unhandled Ctrl-C ends it.
#include <windows.h>

#include <atomic>

#include "storage/signal_hold.h"

namespace verantis {

namespace {

// The exit status of a program that Ctrl-C ended.
constexpr UINT endedByControlC = 0xC000013A;

// Set by the handler, which the system runs on a thread of its own.
std::atomic<int> arrived{0};
static_assert(std::atomic<int>::is_always_lock_free);
HANDLE saveDone = nullptr;

BOOL WINAPI remember(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            arrived = 1;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            arrived = 1;
            if (saveDone != nullptr) {
                ::WaitForSingleObject(saveDone, INFINITE);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void SignalHold::begin() {
    arrived = 0;
    if (saveDone == nullptr) {
        saveDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (saveDone != nullptr) {
        ::ResetEvent(saveDone);
    }
    ::SetConsoleCtrlHandler(remember, TRUE);
}

void SignalHold::end() {
    ::SetConsoleCtrlHandler(remember, FALSE);
    if (arrived != 0) {
        ::ExitProcess(endedByControlC);
    }
    if (saveDone != nullptr) {
        ::SetEvent(saveDone);
    }
}

}  // namespace verantis
