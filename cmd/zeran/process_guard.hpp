#pragma once
// Process settings made before anything secret is read.

namespace zeran {

// No core dump may carry a secret to disk, and no other process of the same
// user may read this one's memory (PR_SET_DUMPABLE also blocks ptrace and
// /proc/PID/mem for them). A write to a closed pipe or socket must come back
// as an error, not end the process with a terminal left in no-echo mode. The
// web server holds one descriptor per idle connection: the soft limit is
// raised to the hard one. Every block OpenSSL frees is wiped first
// (installWipingOpenSslAllocator); a program that used OpenSSL before this
// call is built wrong, and it throws std::logic_error.
void guardProcess();

}  // namespace zeran
