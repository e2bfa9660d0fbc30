// Test-only: interface enumeration refused, as Android 13 and later refuse
// it to apps (SELinux denies the netlink request). Linked into a test build
// of zeran, never into the program users get: the static link takes these
// definitions and leaves the C library's pair out.
#include <errno.h>
#include <ifaddrs.h>

extern "C" {

int getifaddrs(ifaddrs** /*list*/) {
  errno = EACCES;
  return -1;
}

// Never reached: nothing is handed out to free.
void freeifaddrs(ifaddrs* /*list*/) {}

}  // extern "C"
