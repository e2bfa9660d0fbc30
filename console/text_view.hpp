#pragma once
// The characters of a text built by the layout functions, whichever type
// holds them: std::string, or SecretText for text that may quote typed words.
#include <string>
#include <string_view>

#include "engine/secret.hpp"

namespace zeran {

inline std::string_view textView(const std::string& text) { return text; }
inline std::string_view textView(const SecretText& text) { return text.view(); }

}  // namespace zeran
