#include "Plattform/system/Datei.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace win32 {
namespace {

bool SynchronisiereOrdner(const std::filesystem::path& ordner) {
  const int fd = ::open(ordner.empty() ? "." : ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synchron = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synchron;
}

}  // namespace

bool FlushFileBuffers(FILE* strom) {
  const int fd = ::fileno(strom);
  return fd >= 0 && ::fsync(fd) == 0;
}

bool MoveFileEx(const std::filesystem::path& von, const std::filesystem::path& nach, uint32_t flags) {
  const unsigned art = (flags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE;
  if (::renameat2(AT_FDCWD, von.c_str(), AT_FDCWD, nach.c_str(), art) != 0) return false;
  return (flags & MOVEFILE_WRITE_THROUGH) == 0 || SynchronisiereOrdner(nach.parent_path());
}

}  // namespace win32
