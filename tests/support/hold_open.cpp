// Preloaded into a run of the built binary (LD_PRELOAD), it holds the run at the moment it
// opens a file whose last name is FENNOWICK_TEST_HOLD: it creates `<path>.waiting` beside the
// file, then waits until `<path>.release` appears, takes that away for the next opening and
// opens the file. Tests use it to stop a run in the middle of its job, and to change what the
// run then reads. It wraps the open calls the binary takes from the C library (`nm -D`).
// A library of its own, built for the tests only: the program knows nothing of it.
#undef _FORTIFY_SOURCE  // the checked inline `open` of the C library's headers is not ours

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

// The C library's own call, found past this library.
template <typename Call>
Call real(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

bool is_held(const char* path) {
  const char* held = std::getenv("FENNOWICK_TEST_HOLD");
  if (held == nullptr || *held == '\0' || path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash == nullptr ? path : slash + 1, held) == 0;
}

// Creates `<path>.waiting`, then waits for `<path>.release` and takes it away; `path` is
// taken from `dir` as the caller of the open call gave it.
void hold(int dir, const char* path) {
  static const auto real_openat = real<OpenAt>("openat");
  char waiting[4096];
  char release[4096];
  if (std::snprintf(waiting, sizeof waiting, "%s.waiting", path) >= int(sizeof waiting) ||
      std::snprintf(release, sizeof release, "%s.release", path) >= int(sizeof release))
    return;
  const int fd = real_openat(dir, waiting, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  const timespec pause{0, 5'000'000};
  while (::unlinkat(dir, release, 0) != 0)
    ::nanosleep(&pause, nullptr);
  ::unlinkat(dir, waiting, 0);
}

// The mode argument, which only a call creating a file passes.
mode_t mode_of(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

int held_open(Open call, const char* path, int flags, mode_t mode) {
  if (is_held(path)) hold(AT_FDCWD, path);
  return call(path, flags, mode);
}

int held_openat(OpenAt call, int dir, const char* path, int flags, mode_t mode) {
  if (is_held(path)) hold(dir, path);
  return call(dir, path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const auto call = real<Open>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return held_open(call, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static const auto call = real<OpenAt>("openat");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return held_openat(call, dir, path, flags, mode);
}

}  // extern "C"
