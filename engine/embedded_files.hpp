#pragma once
// Read-only access to the files compiled into the program, by name. An
// interface so that tests can hand the word-list loader files that fail to
// open or to read.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/error.hpp"

namespace zeran {

class EmbeddedFile {
 public:
  virtual ~EmbeddedFile() = default;
  virtual Result<std::vector<char>> readAll() = 0;
  virtual void close() = 0;
};

class EmbeddedFiles {
 public:
  virtual ~EmbeddedFiles() = default;
  virtual Result<std::unique_ptr<EmbeddedFile>> open(std::string_view name) const = 0;
  // Opens, reads whole and closes: the bytes, or the error of the step that
  // failed.
  Result<std::vector<char>> read(std::string_view name) const;
};

// The files compiled into this program (assets/).
const EmbeddedFiles& programFiles();

}  // namespace zeran
