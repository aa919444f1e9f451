// signals.h - SIGINT, SIGTERM and SIGHUP end a run at the next block of
// data; the run then cleans up, says what it did and exits 128 + signal.
#pragma once

namespace vekunace {

// Installs the handlers; SIGXFSZ is ignored (a file-size limit becomes a
// write error), and so is SIGPIPE when `quietPipe` (a closed output pipe
// then shows as EPIPE).
void installSignalHandlers(bool quietPipe);

// The signal that asked to stop, 0 while none did.
int stopSignal();

}  // namespace vekunace
