// signals.cpp - stop requests from signals.
#include "signals.h"

#include <csignal>
#include <initializer_list>

namespace vekunace {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void onStopSignal(int sig) {
    if (g_signal == 0) g_signal = sig;
}

}  // namespace

void installSignalHandlers(bool quietPipe) {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a prompt waiting for input returns
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    if (quietPipe) std::signal(SIGPIPE, SIG_IGN);
}

int stopSignal() { return g_signal; }

}  // namespace vekunace
