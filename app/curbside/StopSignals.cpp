#include "app/curbside/StopSignals.h"

#include <csignal>
#include <initializer_list>

namespace curb {

namespace {
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) { stopSignal = signal; }
}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // One polite request: the next signal takes the default way out.
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool StopRequested() { return stopSignal != 0; }
int StopSignal() { return stopSignal; }

}  // namespace curb
