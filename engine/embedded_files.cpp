#include "engine/embedded_files.hpp"

#include "assets/embedded_assets.hpp"

namespace zeran {
namespace {

class CompiledFile final : public EmbeddedFile {
 public:
  explicit CompiledFile(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  Result<std::vector<char>> readAll() override {
    return std::vector<char>(bytes_.begin(), bytes_.end());
  }
  void close() override {}

 private:
  std::span<const unsigned char> bytes_;
};

class CompiledFiles final : public EmbeddedFiles {
 public:
  Result<std::unique_ptr<EmbeddedFile>> open(std::string_view name) const override {
    for (const auto& asset : embeddedAssets()) {
      if (asset.name == name) return std::make_unique<CompiledFile>(asset.bytes);
    }
    return fail("open " + std::string(name) + ": file does not exist");
  }
};

}  // namespace

Result<std::vector<char>> EmbeddedFiles::read(std::string_view name) const {
  auto file = open(name);
  if (!file) return std::unexpected(file.error());
  auto bytes = (*file)->readAll();
  (*file)->close();
  return bytes;
}

const EmbeddedFiles& programFiles() {
  static const CompiledFiles files;
  return files;
}

}  // namespace zeran
