#include "terminal/validate_command.hpp"

#include "console/output.hpp"
#include "terminal/word_distribution.hpp"

namespace zeran {

int validateWordDistribution() {
  runWordDistributionValidation(deriveTestPhrase,
                                [](std::string_view text, std::string_view color) {
                                  if (color.empty()) {
                                    writeRaw(text);
                                  } else {
                                    printColored(text, color);
                                  }
                                });
  return 0;
}

}  // namespace zeran
