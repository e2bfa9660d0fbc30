#include "engine/secret.hpp"

#include <openssl/crypto.h>

namespace zeran {

void wipeMemory(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

}  // namespace zeran
