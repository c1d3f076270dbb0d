// The stop signals of a run.
#include "driver/stop_signal.h"

#include <csignal>

namespace fileclerk {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void noteStop(int signal) { caught = signal; }

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteStop;
  sigemptyset(&action.sa_mask);
  // The handler goes after one signal: a second one ends the run at once.
  // A write that the signal comes upon goes on.
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() { return caught != 0; }

void endByStopSignal() {
  const int signal = caught;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace fileclerk
