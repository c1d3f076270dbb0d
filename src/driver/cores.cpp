// The cores of the process: the one question about the machine that the run
// asks, kept in one place.
#include "driver/cores.h"

#include <sched.h>

#include <thread>

namespace fileclerk {

int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace fileclerk
