// The entry: the only place that reads argv and ends the process (but for
// an interrupt: the terminal layer wipes the secret and ends it at once).
// Commands return their exit status so that the stack unwinds first and every
// secret on it is wiped by its destructor.
#include <string_view>
#include <vector>

#include "cmd/zeran/entry.hpp"
#include "cmd/zeran/process_guard.hpp"

int main(int argc, char** argv) {
  zeran::guardProcess();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return zeran::runZeran(args);
}
