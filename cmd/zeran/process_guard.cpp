#include "cmd/zeran/process_guard.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

#include "engine/crypto.hpp"

namespace zeran {

void guardProcess() {
  // Before anything else can make OpenSSL allocate.
  if (!installWipingOpenSslAllocator()) {
    throw std::logic_error("OpenSSL allocated before its wiping allocator was installed");
  }
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  std::signal(SIGPIPE, SIG_IGN);
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
}

}  // namespace zeran
