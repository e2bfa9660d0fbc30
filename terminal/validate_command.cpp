#include "terminal/validate_command.hpp"

#include "terminal/output.hpp"

namespace zeran {

int validateWordDistribution() {
  writeRaw("❌ not available yet\n");
  return 1;
}

}  // namespace zeran
