/*
 * Launches xdg-open on a URL through posix_spawnp, with no shell, its standard streams on
 * /dev/null and a clean signal state, then reaps the child on a detached thread so the caller
 * never waits for it.
 */
#include "web/browser.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/signal_set.hpp"

extern char** environ;

namespace zeran {

MaybeError openBrowser(std::string_view url) {
  std::string command = "xdg-open";
  std::string argument(url);
  char* argv[] = {command.data(), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 0 is opened read-only and 1 and 2 write-only, so the child can neither read the
  // terminal nor write to it.
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // The child starts with no blocked signals and default dispositions, so
  // whatever the parent blocked does not leak into the browser.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const sigset_t none = signalSet({});
  const sigset_t defaults = signalSet({SIGINT, SIGTERM, SIGPIPE});
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  // posix_spawnp searches PATH for the command and returns an error number instead of setting
  // errno, which is why rc goes to strerror.
  const int rc = posix_spawnp(&child, command.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    return Error("exec: \"xdg-open\": " + lowerFirst(std::strerror(rc)));
  }
  std::thread([child] {
    int status = 0;
    // Retrying on EINTR keeps a signal from ending the wait early and leaving a zombie.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

}  // namespace zeran
