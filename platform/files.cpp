// Whole-file reading and whole-file writing (see files.h).
#include "platform/files.h"

#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef DOTTARIO_TEST_SEAMS
long long writeFailAfterBytes = -1;
#endif

// ---- reading -----------------------------------------------------------------------------------

// Opens path for reading without waiting for a writer (a named pipe) or a carrier (a device), and
// keeps it only when the descriptor is a regular file. Returns the descriptor, or -1 with errno.
static int OpenRegularFile(const char* path, struct stat* st) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0) {
    int cause = errno;
    close(fd);
    errno = cause;
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    close(fd);
    errno = errNotAFile;
    return -1;
  }
  // A regular file: from here on it is read the ordinary way.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Reads up to n bytes; fewer when the file ends first. Returns the count, or -1 with errno.
static long long ReadUpTo(int fd, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;  // the file shrank while being read: what was read is what there is
    got += (size_t)r;
  }
  return (long long)got;
}

int ReadFileBlock(const char* path, size_t maxSize, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  struct stat st;
  int fd = OpenRegularFile(path, &st);
  if (fd < 0) return 0;
  if ((unsigned long long)st.st_size > maxSize) {
    close(fd);
    errno = EFBIG;
    return -1;
  }
  size_t n = (size_t)st.st_size;
  uint8_t* block = (uint8_t*)calloc(1, n ? n : 1);
  if (!block) {
    close(fd);
    errno = ENOMEM;
    return 0;
  }
  long long got = ReadUpTo(fd, block, n);
  int cause = errno;
  close(fd);
  if (got < 0) {
    free(block);
    errno = cause;
    return 0;
  }
  *data = block;
  *size = (size_t)got;
  return 1;
}

int ReadFilePrefix(const char* path, size_t want, uint8_t* out, size_t* got) {
  *got = 0;
  struct stat st;
  int fd = OpenRegularFile(path, &st);
  if (fd < 0) return 0;
  long long n = ReadUpTo(fd, out, want);
  int cause = errno;
  close(fd);
  if (n < 0) {
    errno = cause;
    return 0;
  }
  *got = (size_t)n;
  return 1;
}

// ---- writing -----------------------------------------------------------------------------------

// Writes n bytes at the descriptor's position; in the tests' build the seam stops it as a full
// disk would.
static bool WriteAll(int fd, const uint8_t* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    size_t chunk = n - done;
#ifdef DOTTARIO_TEST_SEAMS
    if (writeFailAfterBytes >= 0) {
      if ((long long)done >= writeFailAfterBytes) {
        errno = ENOSPC;
        return false;
      }
      chunk = std::min(chunk, (size_t)(writeFailAfterBytes - (long long)done));
    }
#endif
    ssize_t r = write(fd, p + done, chunk);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) {
      errno = ENOSPC;
      return false;
    }
    done += (size_t)r;
  }
  return true;
}

// The folder part of a path: "." for a bare name, "/" for a name in the root.
static std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ResolveLinks(const char* path, std::string* target) {
  *target = path;
  for (int hops = 0;; hops++) {
    struct stat ls;
    if (lstat(target->c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return true;
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    char link[PATH_MAX];
    ssize_t n = readlink(target->c_str(), link, sizeof link);
    if (n < 0) return false;
    if (n == (ssize_t)sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string to(link, (size_t)n);
    *target = to[0] == '/' ? to : FolderOf(*target) + "/" + to;
  }
}

// Flushes the folder's entry of a file just renamed into it; a folder that cannot be opened or
// flushed changes nothing about the file written.
static void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Old contents larger than this are not kept for writing back after a failure part-way.
static const off_t keepOldLimit = 64 * 1024 * 1024;

// Writes the file in place: the same inode, its links, owner and permissions untouched. The new
// length is reserved before anything is written, and a failure after that writes the old content
// back. Returns false with errno.
static bool WriteInPlace(const std::string& target, const uint8_t* data, size_t size) {
  int fd = open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  bool canRead = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  int cause = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : errNotAFile;
  if (cause != 0) {
    close(fd);
    errno = cause;
    return false;
  }
  std::string old;
  if (canRead && st.st_size <= keepOldLimit) {
    old.resize((size_t)st.st_size);
    long long got = ReadUpTo(fd, (uint8_t*)old.data(), old.size());
    if (got < 0) canRead = false;
    else old.resize((size_t)got);
  }
  int reserve = size > 0 ? posix_fallocate(fd, 0, (off_t)size) : 0;
  // A filesystem (or a write-only descriptor) that cannot reserve space is written without the
  // reservation; a reservation refused for want of space refuses the write, the length as it was.
  if (reserve != 0 && reserve != EOPNOTSUPP && reserve != EINVAL && reserve != EBADF && reserve != ENOSYS) {
    if ((off_t)size > st.st_size && ftruncate(fd, st.st_size) != 0) {
      // the length stays as the failed reservation left it; the content is untouched
    }
    close(fd);
    errno = reserve;
    return false;
  }
  bool ok = lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data, size) && ftruncate(fd, (off_t)size) == 0 &&
            fsync(fd) == 0;
  cause = errno;
  if (!ok && canRead) {
#ifdef DOTTARIO_TEST_SEAMS
    // The old content goes back past the test seam: only the new content meets the full disk.
    long long seam = writeFailAfterBytes;
    writeFailAfterBytes = -1;
#endif
    if (lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, (const uint8_t*)old.data(), old.size()))
      if (ftruncate(fd, (off_t)old.size()) == 0) fsync(fd);
#ifdef DOTTARIO_TEST_SEAMS
    writeFailAfterBytes = seam;
#endif
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  errno = cause;
  return ok;
}

int StageWrite(const char* path, StagedWrite* s) {
  *s = StagedWrite{};
  if (!path || !*path) {
    errno = ENOENT;
    return 0;
  }
  if (!ResolveLinks(path, &s->target)) return 0;
  struct stat st;
  s->exists = lstat(s->target.c_str(), &st) == 0;
  if (!s->exists && errno != ENOENT) return 0;
  if (s->exists) {
    if (!S_ISREG(st.st_mode)) {
      errno = errNotAFile;
      return 0;
    }
    if ((st.st_mode & 0222) == 0) {
      errno = errReadOnlyFile;
      return 0;
    }
    if (faccessat(AT_FDCWD, s->target.c_str(), W_OK, AT_EACCESS) != 0) return 0;
    // Another name of the same file would keep the old content after a replacement.
    s->inPlace = st.st_nlink > 1;
  }
  std::string folder = FolderOf(s->target);
  std::string temp = (folder == "/" ? "" : folder) + "/.dottario-XXXXXX";
  s->fd = mkstemp(temp.data());
  if (s->fd < 0) {
    // A writable file in a folder that takes no new file can still be written in place.
    s->tempCause = errno == ENOENT ? errNoFolder : errno;
    if (s->exists) {
      s->inPlace = true;
      return 1;
    }
    errno = s->tempCause;
    return 0;
  }
  s->temp = temp;
  mode_t mode;
  if (s->exists) {
    // The replacement must be the old file in all but content; an owner or group that this
    // process cannot give it back means writing in place instead. The owner first: a change of
    // owner may clear set-id bits that the bits below then restore.
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(s->fd, st.st_uid, st.st_gid) != 0)
      s->inPlace = true;
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(s->fd, mode) != 0) {
    int cause = errno;
    DropStaged(s);
    errno = cause;
    return 0;
  }
  return 1;
}

void DropStaged(StagedWrite* s) {
  if (s->fd >= 0) close(s->fd);
  s->fd = -1;
  if (!s->temp.empty()) unlink(s->temp.c_str());
  s->temp.clear();
}

// Writes the bytes to a staged temporary file and flushes them; the descriptor is closed either
// way, the temporary file stays. Returns false with errno.
static bool WriteStaged(StagedWrite* s, const uint8_t* data, size_t size) {
  bool ok = WriteAll(s->fd, data, size) && fsync(s->fd) == 0;
  int cause = errno;
  if (close(s->fd) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  s->fd = -1;
  errno = cause;
  return ok;
}

int WriteFileAtomic(const char* path, const void* data, size_t size) {
  const uint8_t* bytes = (const uint8_t*)data;
  StagedWrite s;
  if (!StageWrite(path, &s)) return 0;
  if (s.inPlace) {
    DropStaged(&s);
    return WriteInPlace(s.target, bytes, size) ? 1 : 0;
  }
  bool ok = WriteStaged(&s, bytes, size);
  int cause = errno;
  if (ok && rename(s.temp.c_str(), s.target.c_str()) != 0) {
    ok = false;
    cause = errno;
    // A file that is itself a mount point (bound into a container) cannot be renamed over.
    if (cause == EBUSY && s.exists) {
      DropStaged(&s);
      return WriteInPlace(s.target, bytes, size) ? 1 : 0;
    }
  }
  if (!ok) {
    DropStaged(&s);
    errno = cause;
    return 0;
  }
  SyncFolder(FolderOf(s.target));
  return 1;
}

// ---- several files together --------------------------------------------------------------------

// How a file of WriteFilesTogether was placed, so that a later failure can put it back.
enum {
  placedNot = 0,
  placedExchanged,  // exchanged with the file it replaces, whose old content is now at the temporary name
  placedNew,        // renamed to a name that did not exist
  placedForGood,    // where it cannot be put back: renamed over a file where no exchange is offered,
                    // or written in place
};

struct Together {
  StagedWrite staged;
  int placed = placedNot;
};

// Exchanges two names atomically; 0 done, -1 failed or not offered by the filesystem.
static int ExchangeNames(const char* a, const char* b) {
#ifdef RENAME_EXCHANGE
  return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
#else
  (void)a;
  (void)b;
  errno = EINVAL;
  return -1;
#endif
}

// Stages one file and writes its bytes to the temporary file. Returns false with errno.
static bool StageTogether(const FileContent& f, Together* t) {
  if (!StageWrite(f.path, &t->staged)) return false;
  if (t->staged.fd < 0) {
    errno = t->staged.tempCause;
    return false;
  }
  return WriteStaged(&t->staged, (const uint8_t*)f.data, f.size);
}

// Moves one written temporary file into place. A replaced file's old content stays at the
// temporary name until every file is placed, so that it can be put back. A file written in place
// is handed to WriteFileAtomic with its bytes. Returns false with errno.
static bool PlaceTogether(const FileContent& f, Together* t) {
  StagedWrite* s = &t->staged;
  const char* target = s->target.c_str();
  if (s->inPlace) {
    if (WriteFileAtomic(target, f.data, f.size) != 1) return false;
    DropStaged(s);
    t->placed = placedForGood;
    return true;
  }
  struct stat st;
  bool existed = lstat(target, &st) == 0;
  if (existed) {
    if (ExchangeNames(s->temp.c_str(), target) == 0) {
      t->placed = placedExchanged;
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  }
  if (rename(s->temp.c_str(), target) != 0) return false;
  s->temp.clear();
  t->placed = existed ? placedForGood : placedNew;
  return true;
}

// Puts back what was placed (newest first) and removes every temporary file.
static void PutBack(std::vector<Together>& all) {
  for (size_t k = all.size(); k-- > 0;) {
    Together& t = all[k];
    if (t.placed == placedExchanged) ExchangeNames(t.staged.temp.c_str(), t.staged.target.c_str());
    if (t.placed == placedNew) unlink(t.staged.target.c_str());
    t.placed = placedNot;
    DropStaged(&t.staged);
  }
}

int WriteFilesTogether(const FileContent* files, int count) {
  std::vector<Together> all(count > 0 ? (size_t)count : 0);
  int failed = -1;
  for (int k = 0; k < count && failed < 0; k++)
    if (!StageTogether(files[k], &all[k])) failed = k;
  // Those that can be put back first, those written in place last.
  for (int inPlace = 0; inPlace < 2 && failed < 0; inPlace++)
    for (int k = 0; k < count && failed < 0; k++)
      if (all[k].staged.inPlace == (inPlace == 1) && !PlaceTogether(files[k], &all[k])) failed = k;
  if (failed >= 0) {
    int cause = errno;
    PutBack(all);
    errno = cause;
    return failed;
  }
  // Every file is in place: the folders' new entries are flushed (a file written in place made
  // none), then the replaced contents go.
  std::vector<std::string> flushed;
  for (const Together& t : all) {
    if (t.staged.inPlace) continue;
    std::string folder = FolderOf(t.staged.target);
    if (std::find(flushed.begin(), flushed.end(), folder) != flushed.end()) continue;
    SyncFolder(folder);
    flushed.push_back(folder);
  }
  for (Together& t : all) DropStaged(&t.staged);
  return -1;
}

// ---- names as they show -------------------------------------------------------------------------

// The length of the UTF-8 sequence at s (n bytes left), 0 when it is not one (overlong forms,
// surrogates and values past U+10FFFF included).
static size_t Utf8Sequence(const unsigned char* s, size_t n) {
  unsigned char c = s[0];
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || len > n) return 0;
  uint32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (size_t i = 1; i < len; i++) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

std::string ShownFileName(const std::string& name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  bool utf8 = true;
  for (size_t i = 0; i < name.size() && utf8;) {
    size_t len = Utf8Sequence(bytes + i, name.size() - i);
    utf8 = len != 0;
    i += len;
  }
  if (utf8) return name;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd != (iconv_t)-1) {
    std::string out(name.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(name.data());
    char* at = &out[0];
    size_t inLeft = name.size(), outLeft = out.size();
    bool whole = iconv(cd, &in, &inLeft, &at, &outLeft) != (size_t)-1 && inLeft == 0;
    iconv_close(cd);
    if (whole) {
      out.resize(out.size() - outLeft);
      return out;
    }
  }
  std::string shown;
  for (size_t i = 0; i < name.size();) {
    size_t len = Utf8Sequence(bytes + i, name.size() - i);
    if (len == 0) {
      shown += "\xEF\xBF\xBD";  // U+FFFD
      i++;
    } else {
      shown.append(name, i, len);
      i += len;
    }
  }
  return shown;
}
