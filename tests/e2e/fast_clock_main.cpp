// The program with the seams that only tests use; the shipped binary has
// neither setting:
//   ZERAN_TEST_TICK_MS         the length of one second of the display, so
//                              that the idle time-out tests take seconds
//   ZERAN_TEST_FAIL_SELF_TEST  the name of a self-test check that fails on
//                              purpose, to show the refusal
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cmd/zeran/entry.hpp"
#include "cmd/zeran/process_guard.hpp"
#include "engine/self_test.hpp"
#include "terminal/display.hpp"

int main(int argc, char** argv) {
  zeran::guardProcess();
  if (const char* tick = std::getenv("ZERAN_TEST_TICK_MS")) {
    zeran::displayTick = std::chrono::milliseconds(std::atoi(tick));
  }
  if (const char* check = std::getenv("ZERAN_TEST_FAIL_SELF_TEST")) {
    zeran::forceSelfTestFailure(check);
  }
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return zeran::runZeran(args);
}
