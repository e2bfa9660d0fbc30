// The entry: the only place that reads argv and ends the process.
#include <cstdio>

#include "engine/wordlist.hpp"

int main() {
  if (auto err = zeran::loadWordlist()) {
    std::printf("❌ Failed to load wordlist: %s\n", err->message().c_str());
    return 1;
  }
  return 0;
}
