#pragma once
// The system resolver, for the web banner's list of local addresses.
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"

namespace zeran {

// The addresses the system resolver gives for a host name, as texts, in the
// resolver's order without repeats. Blocks for as long as the resolver takes.
Result<std::vector<std::string>> lookupHost(std::string_view host);

}  // namespace zeran
