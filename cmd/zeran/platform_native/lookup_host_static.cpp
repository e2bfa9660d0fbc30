// The host-name lookup of the static build: it always fails, and a failed
// lookup adds nothing to the web banner's address list (the interfaces are
// still listed). A static glibc program resolves through the name-service
// modules of the machine it runs on, loaded at run time and built against
// that machine's C library, not the one linked in; on a phone or a board
// with other modules in /etc/nsswitch.conf that can crash the server.
#include "cmd/zeran/platform_native/lookup_host.hpp"

namespace zeran {

Result<std::vector<std::string>> lookupHost(std::string_view host) {
  return fail("lookup " + std::string(host) + ": not available in a static build");
}

}  // namespace zeran
