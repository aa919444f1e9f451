// signals.cpp - stop requests from signals.
#include "signals.h"

#include <csignal>

#include "console.h"

namespace vekunace {

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void onStopSignal(int sig) {
    if (g_signal == 0) g_signal = sig;
}

}  // namespace

void installSignalHandlers(bool quietPipe) { installStopHandlers(onStopSignal, quietPipe); }

int stopSignal() { return g_signal; }

}  // namespace vekunace
