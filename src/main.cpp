// The entry of fileclerk: hands the arguments to the driver.
#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  fileclerk::platform::startUp();
  return fileclerk::runProgram(fileclerk::platform::arguments(argc, argv));
}
