// The free-time probe's control: copies its argument into a heap block and
// frees it unwiped, the fault the probe exists to catch.
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::size_t size = std::strlen(argv[1]) + 1;
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) return 1;
  std::memcpy(copy, argv[1], size);
  // Through a pointer the compiler cannot see through, or it drops the
  // copy, the allocation and the release as dead.
  void (*volatile release)(void*) = std::free;
  release(copy);
  return 0;
}
