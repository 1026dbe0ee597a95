// SIGTERM, SIGHUP and SIGINT blocked in the saving thread, and let through
// by putting its earlier mask back: one that came meanwhile is then delivered
// as it would have been without the hold, and ends the program by its
// default action (or is ignored, or handled, as before). A mask suffices as
// no other thread runs while a save does: the dialogue waits for each
// reply's thread before it saves.
#include <pthread.h>
#include <signal.h>

#include "storage/signal_hold.h"

namespace verantis {

namespace {

sigset_t earlier;

}  // namespace

void SignalHold::begin() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigaddset(&held, SIGINT);
    // Fails only for an invalid argument, which these are not.
    static_cast<void>(::pthread_sigmask(SIG_BLOCK, &held, &earlier));
}

void SignalHold::end() {
    static_cast<void>(::pthread_sigmask(SIG_SETMASK, &earlier, nullptr));
}

}  // namespace verantis
