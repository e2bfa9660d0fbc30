// The program with a shorter countdown second, for the idle time-out tests
// only: ZERAN_TEST_TICK_MS sets the length of one second of the display. The
// shipped binary has no such setting.
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cmd/zeran/entry.hpp"
#include "cmd/zeran/process_guard.hpp"
#include "terminal/display.hpp"

int main(int argc, char** argv) {
  zeran::guardProcess();
  if (const char* tick = std::getenv("ZERAN_TEST_TICK_MS")) {
    zeran::displayTick = std::chrono::milliseconds(std::atoi(tick));
  }
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return zeran::runZeran(args);
}
