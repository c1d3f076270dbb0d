// The entry of fileclerk: hands the arguments to the driver.
#include <csignal>
#include <string>
#include <vector>

#include "driver/driver.h"

int main(int argc, char** argv) {
  // A closed pipe (output into head) shows as a failed write that ends the
  // run quietly, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return fileclerk::runProgram(args);
}
