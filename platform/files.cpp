// Whole-file reading and atomic whole-file writing (see files.h).
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

long long writeFailAfterBytes = -1;

int ReadFileBlock(const char* path, size_t maxSize, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  if (!path || !*path) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return 0;
  }
  if ((unsigned long long)st.st_size > maxSize) {
    close(fd);
    return -1;
  }
  size_t n = (size_t)st.st_size;
  uint8_t* block = (uint8_t*)calloc(1, n ? n : 1);
  if (!block) {
    close(fd);
    return 0;
  }
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, block + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // the file shrank while being read: what was read is what there is
    got += (size_t)r;
  }
  close(fd);
  *data = block;
  *size = got;
  return 1;
}

static bool WriteAll(int fd, const uint8_t* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    size_t chunk = n - done;
    if (writeFailAfterBytes >= 0) {
      if ((long long)done >= writeFailAfterBytes) {
        errno = ENOSPC;
        return false;
      }
      chunk = std::min(chunk, (size_t)(writeFailAfterBytes - (long long)done));
    }
    ssize_t r = write(fd, p + done, chunk);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += (size_t)r;
  }
  return true;
}

int WriteFileAtomic(const char* path, const void* data, size_t size) {
  if (!path || !*path) return 0;
  std::string target = path;
  std::string dir = ".";
  size_t slash = target.rfind('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : target.substr(0, slash);
  std::string tmpl = (dir == "/" ? "" : dir) + "/.dottario-XXXXXX";
  std::string tmp = tmpl;
  int fd = mkstemp(tmp.data());
  if (fd < 0) return 0;
  // A new file gets the usual permissions; replacing a file keeps its permissions.
  struct stat st;
  mode_t mode = 0666;
  if (stat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      close(fd);
      unlink(tmp.c_str());
      return 0;
    }
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, (const uint8_t*)data, size) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(tmp.c_str(), path) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return 0;
  }
  return 1;
}
