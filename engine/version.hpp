#pragma once
#include <string_view>

namespace zeran {

inline constexpr std::string_view appVersion = "1.4.9";

}  // namespace zeran
