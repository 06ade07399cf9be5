/*
 * Stands in for the C library's fsync inside a test program. Each call records the descriptor's
 * path, read through /proc/self/fd, in a mutex-guarded list, then passes the call on to the next
 * fsync in lookup order. SynchronisiertIn empties that list and keeps the paths lying under a
 * folder. MitDateiGrenze and OhneVorrechte both fork through ImKind, which runs a setup step in
 * the child before the test body.
 */
#include "Dauerhaft.h"

#include <dlfcn.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

namespace {

std::mutex sperre;
std::vector<std::filesystem::path> synchronisiert;

std::filesystem::path PfadVon(int fd) {
  char ziel[PATH_MAX];
  const std::string eintrag = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t laenge = ::readlink(eintrag.c_str(), ziel, sizeof ziel);
  // readlink adds no terminator, so only `laenge` bytes are used; a failure gives an empty path.
  return laenge > 0 ? std::filesystem::path(std::string(ziel, size_t(laenge))) : std::filesystem::path();
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  // Looked up once; RTLD_NEXT skips this definition and finds the library's fsync.
  static const Fsync echt = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  {
    std::lock_guard<std::mutex> halte(sperre);
    synchronisiert.push_back(PfadVon(fd));
  }
  return echt(fd);
}

namespace dauerhaft {

std::vector<std::filesystem::path> SynchronisiertIn(const std::filesystem::path& ordner) {
  const std::filesystem::path wurzel = std::filesystem::weakly_canonical(ordner);
  std::vector<std::filesystem::path> alle;
  {
    std::lock_guard<std::mutex> halte(sperre);
    // Swapping leaves the shared list empty, so each path is reported only once.
    alle.swap(synchronisiert);
  }
  std::vector<std::filesystem::path> darin;
  for (const std::filesystem::path& pfad : alle) {
    const std::filesystem::path teil = pfad.lexically_relative(wurzel);
    // The folder itself gives "." and outside paths start with ".."; an empty path from a failed
    // readlink gives an empty result and is dropped.
    if (!teil.empty() && *teil.begin() != "..") darin.push_back(pfad);
  }
  return darin;
}

namespace {

// Runs `tun` in a child process after `vorbereite`; its exit code, 99 when `vorbereite` failed, or
// -1 when it did not end by itself.
int ImKind(const std::function<bool()>& vorbereite, const std::function<int()>& tun) {
  const pid_t kind = ::fork();
  if (kind < 0) return -1;
  // _exit skips the parent's atexit handlers and buffered output in the child.
  if (kind == 0) ::_exit(vorbereite() ? tun() : 99);
  int status = 0;
  if (::waitpid(kind, &status, 0) != kind || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int MitDateiGrenze(off_t bytes, const std::function<int()>& tun) {
  return ImKind(
      [bytes] {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
        rlimit grenze{};
        ::getrlimit(RLIMIT_FSIZE, &grenze);
        grenze.rlim_cur = rlim_t(bytes);
        return ::setrlimit(RLIMIT_FSIZE, &grenze) == 0;
      },
      tun);
}

int OhneVorrechte(const std::function<int()>& tun) {
  return ImKind(
      [] {
        if (::geteuid() != 0) return true;
        // Groups and gid are dropped before uid, because without root the gid could no longer be
        // changed.
        return ::setgroups(0, nullptr) == 0 && ::setresgid(NIEMAND, NIEMAND, NIEMAND) == 0 &&
               ::setresuid(NIEMAND, NIEMAND, NIEMAND) == 0;
      },
      tun);
}

}  // namespace dauerhaft
