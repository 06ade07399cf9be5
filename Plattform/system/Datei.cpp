/*
 * Implements, on Linux, the steps a save needs to survive a crash. A side file next to the target
 * is created exclusively under a random six-character suffix; on a name collision it is retried up
 * to NEBENDATEI_VERSUCHE times. The suffix comes from getrandom, from a clock-based fallback, or
 * from a fixed part set by tests under teilSperre. A stream's data is brought to the device with
 * fsync. renameat2 moves the file, optionally followed by a sync of the target folder.
 */
#include "Plattform/system/Datei.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace win32 {
namespace {

constexpr char ZEICHEN[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The count leaves out the terminating NUL.
constexpr size_t ANZAHL_ZEICHEN = sizeof ZEICHEN - 1;
constexpr size_t TEIL_LAENGE = 6;

std::mutex teilSperre;
std::string festerTeil;  // the test's fixed part, empty: random

bool SynchronisiereOrdner(const std::filesystem::path& ordner) {
  // An empty parent path means the current directory.
  const int fd = ::open(ordner.empty() ? "." : ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // EINVAL means the file system cannot sync a directory, which counts as synced.
  const bool synchron = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synchron;
}

// Without the kernel's random bytes: the clock, the process and a count, mixed (splitmix64).
uint64_t ErsatzZufall() {
  // The counter makes two calls within the same clock tick differ.
  static std::atomic<uint64_t> zaehler{0};
  timespec jetzt{};
  ::clock_gettime(CLOCK_REALTIME, &jetzt);
  uint64_t x = uint64_t(jetzt.tv_nsec) ^ (uint64_t(jetzt.tv_sec) << 30) ^ (uint64_t(::getpid()) << 40) ^
               (zaehler.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::string NamensTeil() {
  {
    std::lock_guard<std::mutex> halte(teilSperre);
    if (!festerTeil.empty()) return festerTeil;
  }
  unsigned char bytes[TEIL_LAENGE];
  // A short read or any failure, including no entropy yet under GRND_NONBLOCK, uses the fallback.
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    const uint64_t ersatz = ErsatzZufall();
    for (size_t i = 0; i < TEIL_LAENGE; ++i) bytes[i] = static_cast<unsigned char>(ersatz >> (8 * i));
  }
  std::string teil;
  // Each byte picks a character by modulo; example: byte 65 gives 65 % 62 = 3, the fourth
  // character.
  for (unsigned char b : bytes) teil += ZEICHEN[b % ANZAHL_ZEICHEN];
  return teil;
}

}  // namespace

bool FlushFileBuffers(FILE* strom) {
  const int fd = ::fileno(strom);
  // A stream without a file descriptor gives -1 here and therefore false.
  return fd >= 0 && ::fsync(fd) == 0;
}

bool MoveFileEx(const std::filesystem::path& von, const std::filesystem::path& nach, uint32_t flags) {
  // Without the replace flag, RENAME_NOREPLACE makes the rename fail when nach exists.
  const unsigned art = (flags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE;
  if (::renameat2(AT_FDCWD, von.c_str(), AT_FDCWD, nach.c_str(), art) != 0) return false;
  // If the folder sync fails, the rename has still happened.
  return (flags & MOVEFILE_WRITE_THROUGH) == 0 || SynchronisiereOrdner(nach.parent_path());
}

FILE* ErzeugeNebendatei(const std::filesystem::path& ziel, std::filesystem::path& name) {
  name.clear();
  struct stat alt {};
  const bool zielDa = ::stat(ziel.c_str(), &alt) == 0;
  for (int versuch = 0; versuch < NEBENDATEI_VERSUCHE; ++versuch) {
    std::filesystem::path kandidat = ziel;
    kandidat += ".neu-" + NamensTeil();
    // O_EXCL fails with EEXIST on any existing name, including a dangling link, so nothing
    // existing is opened.
    const int fd = ::open(kandidat.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Only a collision retries; with a fixed test part every attempt hits the same name.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* strom = nullptr;
    // Only the permission bits 0777 of the target are copied.
    if ((!zielDa || ::fchmod(fd, alt.st_mode & 0777) == 0) && (strom = ::fdopen(fd, "wb")) != nullptr) {
      name = kandidat;
      return strom;
    }
    ::close(fd);
    ::unlink(kandidat.c_str());
    return nullptr;
  }
  return nullptr;
}

void SetzeNebendateiTeil(const std::string& teil) {
  std::lock_guard<std::mutex> halte(teilSperre);
  festerTeil = teil;
}

bool DarfErsetzen(const std::filesystem::path& pfad) {
  // A missing file counts as replaceable; AT_EACCESS checks the effective user and group.
  return ::faccessat(AT_FDCWD, pfad.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

}  // namespace win32
