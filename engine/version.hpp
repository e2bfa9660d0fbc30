#pragma once
#include <string_view>

namespace zeran {

// project(VERSION) of the top CMakeLists.txt, which also names the packages
// and the manual page; every target that links the engine is given it.
inline constexpr std::string_view appVersion = ZERAN_VERSION;

}  // namespace zeran
