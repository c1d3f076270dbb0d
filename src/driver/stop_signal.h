// A run told to stop (SIGINT, SIGTERM) ends after the file it is at, with
// its outputs ended as after a lost output, and then ends by the signal as
// it would have without stopping first.
#pragma once

namespace fileclerk {

/// From here on SIGINT and SIGTERM are noted, once each: a second one ends
/// the process at once.
void catchStopSignals();
/// A stop signal came.
bool stopRequested();
/// When a stop signal came: ends the process by it. Else returns.
void endByStopSignal();

}  // namespace fileclerk
