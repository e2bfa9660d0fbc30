#pragma once
// The files compiled into the program (word list, page). The table is
// generated at build time from the files under assets/.
#include <span>
#include <string_view>

namespace zeran {

struct EmbeddedAsset {
  std::string_view name;
  std::span<const unsigned char> bytes;
};

std::span<const EmbeddedAsset> embeddedAssets();

}  // namespace zeran
