// SIGTERM, SIGHUP and SIGINT caught by a handler that only remembers them,
// and raised again once their earlier actions are back. A handler rather
// than a blocked mask, so that it works whichever thread the signal reaches.
#include <signal.h>

#include <csignal>

#include "storage/signal_hold.h"

namespace verantis {

namespace {

constexpr int heldSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int heldCount = sizeof heldSignals / sizeof heldSignals[0];

volatile std::sig_atomic_t arrived = 0;
struct sigaction earlier[heldCount];
int depth = 0;

extern "C" void remember(int signal) {
    if (arrived == 0) {
        arrived = signal;
    }
}

}  // namespace

void SignalHold::begin() {
    if (depth++ > 0) {
        return;
    }
    arrived = 0;
    struct sigaction holding {};
    holding.sa_handler = remember;
    sigemptyset(&holding.sa_mask);
    // Calls interrupted by the handler carry on.
    holding.sa_flags = SA_RESTART;
    for (int i = 0; i < heldCount; ++i) {
        ::sigaction(heldSignals[i], &holding, &earlier[i]);
    }
}

void SignalHold::end() {
    if (depth == 0 || --depth > 0) {
        return;
    }
    for (int i = 0; i < heldCount; ++i) {
        ::sigaction(heldSignals[i], &earlier[i], nullptr);
    }
    // An ignored signal stays ignored; one with its default action ends the
    // program, with an exit status that names it.
    if (arrived != 0) {
        const int signal = arrived;
        arrived = 0;
        ::raise(signal);
    }
}

}  // namespace verantis
