// A full disk for the tests, without a mount: preloaded into a tool
// (LD_PRELOAD), this library gives the files below the folder
// BMP_SMALL_FOLDER a file system of BMP_SMALL_FOLDER_BYTES bytes. A write that
// would take the files there past it writes what still fits, and the next
// one fails with ENOSPC, as on a full disk. Every other write passes as it is.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

// The bytes of the regular files below the folder open as `folder`.
long long bytes_below(int folder) {
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return 0;
  }
  long long total = 0;
  while (const dirent* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat info {};
    if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) total += info.st_size;
    if (S_ISDIR(info.st_mode)) {
      const int inner = openat(dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (inner >= 0) total += bytes_below(inner);
    }
  }
  closedir(listing);
  return total;
}

// Whether `fd` is a regular file below `folder` (a path without links).
bool below(int fd, const char* folder) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const size_t prefix = std::strlen(folder);
  return std::strncmp(path, folder, prefix) == 0 && path[prefix] == '/';
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  const char* folder = std::getenv("BMP_SMALL_FOLDER");
  const char* capacity = std::getenv("BMP_SMALL_FOLDER_BYTES");
  if (folder != nullptr && capacity != nullptr && size > 0 && below(fd, folder)) {
    struct stat info {};
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const int top = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const long long used = top >= 0 ? bytes_below(top) : 0;
    if (fstat(fd, &info) == 0 && at >= 0) {
      const long long room = std::atoll(capacity) - used;
      const long long growth = static_cast<long long>(at) + static_cast<long long>(size) -
                               static_cast<long long>(info.st_size);
      if (growth > room) {
        const long long fits = static_cast<long long>(info.st_size) + (room > 0 ? room : 0) -
                               static_cast<long long>(at);
        if (fits <= 0) {
          errno = ENOSPC;
          return -1;
        }
        size = static_cast<size_t>(fits);
      }
    }
  }
  return real(fd, data, size);
}
