#include "terminal/verify_command.hpp"

#include "terminal/output.hpp"

namespace zeran {

int verifyMnemonic() {
  writeRaw("❌ not available yet\n");
  return 1;
}

}  // namespace zeran
