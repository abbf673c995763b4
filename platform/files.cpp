// Whole-file reading and whole-file writing (see files.h).
#include "platform/files.h"

#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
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

// The folder part of a path: "." for a bare name, "/" for a name in the root; and the name.
static std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
static std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

// ---- what a signal may leave behind -------------------------------------------------------------

// The signals a program is ended with from outside. A write holds them while it makes a file
// and notes it below, and while it puts files in their places, so that a handler that removes
// what is noted and ends the program never cuts such a step in half.
static void HoldEndingSignals(sigset_t* old) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &held, old);
}
static void ReleaseEndingSignals(const sigset_t* old) { pthread_sigmask(SIG_SETMASK, old, nullptr); }

// The files a write under way has made and removes again if it does not finish: temporary files,
// and files made empty through a dangling link. A fixed table that a signal handler reads without
// taking memory or a lock: a slot is filled, then marked in use; it is let go by marking it free.
// A write of more files than there are slots goes on without noting the rest.
struct Leftover {
  volatile sig_atomic_t used;
  int folder;  // the folder's descriptor
  char name[NAME_MAX + 1];
};
static Leftover leftovers[256];

static int NoteLeftover(int folder, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int k = 0; k < (int)(sizeof leftovers / sizeof leftovers[0]); k++) {
    if (leftovers[k].used) continue;
    leftovers[k].folder = folder;
    memcpy(leftovers[k].name, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_release);  // the slot is whole before it is in use
    leftovers[k].used = 1;
    return k;
  }
  return -1;
}

static void LetGoLeftover(int* slot) {
  if (*slot >= 0) leftovers[*slot].used = 0;
  *slot = -1;
}

void RemoveWriteLeftovers() {
  for (Leftover& l : leftovers)
    if (l.used) {
      unlinkat(l.folder, l.name, 0);
      l.used = 0;
    }
}

// ---- where a write goes -------------------------------------------------------------------------

// Flushes a folder's entries after a file was renamed into it; a folder that cannot be opened or
// flushed changes nothing about the file written.
static void SyncFolder(int folder) {
  int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

static bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name of the file open as fd, with its folder opened as a path: the kernel's own name for
// the file (/proc/self/fd), or else the name that path leads to with its links read here. Either
// is taken only when its folder holds, under that name, this very file. False with errno.
static bool NameOfOpenFile(int fd, const struct stat& st, const char* path, StagedWrite* s) {
  std::vector<std::string> names;
  char proc[32], name[PATH_MAX];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(proc, name, sizeof name);
  if (n > 0 && n < (ssize_t)sizeof name && name[0] == '/') names.emplace_back(name, (size_t)n);
  std::string read;
  if (ResolveLinks(path, &read)) names.push_back(read);
  for (const std::string& full : names) {
    std::string base = BaseOf(full);
    if (base.empty() || base == "." || base == "..") continue;
    int folder = open(FolderOf(full).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) continue;
    struct stat there;
    if (fstatat(folder, base.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(there, st)) {
      s->folder = folder;
      s->name = base;
      s->target = full;
      return true;
    }
    close(folder);
  }
  errno = ESTALE;  // the file has no name here any more: moved or removed while it was opened
  return false;
}

// Whether the kernel's protection of sticky world-writable folders is what refused to follow a
// link on the way from path: it is on, and a link there belongs neither to this user nor to the
// owner of its folder. Only for naming the cause; nothing is followed by what is read here.
static bool LinkProtectionRefused(const char* path) {
  int fd = open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
  char on = '0';
  if (fd >= 0) {
    if (read(fd, &on, 1) != 1) on = '0';
    close(fd);
  }
  if (on == '0') return false;
  std::string at = path;
  for (int hops = 0; hops < 40; hops++) {
    struct stat link, folder;
    if (lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    if (stat(FolderOf(at).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) &&
        link.st_uid != geteuid() && link.st_uid != folder.st_uid)
      return true;
    char to[PATH_MAX];
    ssize_t n = readlink(at.c_str(), to, sizeof to);
    if (n <= 0 || n == (ssize_t)sizeof to) return false;
    at = to[0] == '/' ? std::string(to, (size_t)n) : FolderOf(at) + "/" + std::string(to, (size_t)n);
  }
  return false;
}

// The cause of a refused open on the way to the file: the link protection where it was that.
static int OpenCause(int cause, const char* path) {
  if ((cause == EACCES || cause == EPERM) && LinkProtectionRefused(path)) return errLinkProtected;
  return cause;
}

// Makes an empty temporary file in the folder, under a fresh name, and notes it as a leftover.
// Returns its descriptor, or -1 with errno.
static int MakeTemporary(StagedWrite* s, mode_t mode) {
  static unsigned counter;
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; attempt++) {
    unsigned char r[6] = {};
    if (getrandom(r, sizeof r, GRND_NONBLOCK) != (ssize_t)sizeof r) {
      unsigned long mix = (unsigned long)time(nullptr) ^ (unsigned long)getpid() << 16 ^ ++counter * 2654435761u;
      for (unsigned char& c : r) {
        c = (unsigned char)mix;
        mix = mix >> 8 | mix << 56;
        mix ^= ++counter;
      }
    }
    std::string name = ".dottario-";
    for (unsigned char c : r) name += letters[c % (sizeof letters - 1)];
    sigset_t old;
    HoldEndingSignals(&old);
    int fd = openat(s->folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    int cause = errno;
    if (fd >= 0) {
      s->temp = name;
      s->tempSlot = NoteLeftover(s->folder, name);
    }
    ReleaseEndingSignals(&old);
    if (fd >= 0) return fd;
    if (cause != EEXIST) {
      errno = cause;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// ---- extended attributes ----------------------------------------------------------------------

// The names of a file's extended attributes (by path, or by descriptor when fd >= 0). A
// filesystem without them has none. False with errno.
static bool AttributeNames(const std::string& path, int fd, std::vector<std::string>* names) {
  names->clear();
  std::vector<char> list;
  for (;;) {
    ssize_t n = fd >= 0 ? flistxattr(fd, nullptr, 0) : listxattr(path.c_str(), nullptr, 0);
    if (n < 0 && (errno == ENOTSUP || errno == ENOSYS)) return true;
    if (n < 0) return false;
    list.resize((size_t)n + 1);
    n = fd >= 0 ? flistxattr(fd, list.data(), (size_t)n) : listxattr(path.c_str(), list.data(), (size_t)n);
    if (n < 0 && errno == ERANGE) continue;  // grew in between
    if (n < 0) return false;
    list.resize((size_t)n);
    break;
  }
  for (size_t at = 0; at < list.size();) {
    size_t len = strnlen(list.data() + at, list.size() - at);
    if (len) names->emplace_back(list.data() + at, len);
    at += len + 1;
  }
  return true;
}

static bool AttributeValue(const std::string& path, const std::string& name, std::vector<char>* value) {
  for (;;) {
    ssize_t n = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (n < 0) return false;
    value->resize((size_t)n);
    n = getxattr(path.c_str(), name.c_str(), value->data(), value->size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return false;
    value->resize((size_t)n);
    return true;
  }
}

// Gives the temporary file the extended attributes of the file it is to replace (user
// attributes, POSIX ACLs, security labels), and takes from it those it got from its folder (a
// default ACL) that the file lacks. File capabilities are not carried over: new content written
// in place loses them too. False with errno when one cannot be read, set or taken away.
static bool CopyAttributes(const StagedWrite& s) {
  // The file by the kernel's name for the open descriptor, else by the name found for it.
  char proc[32];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", s.file);
  struct stat st;
  std::string from = stat(proc, &st) == 0 && st.st_dev == s.dev && st.st_ino == s.ino ? proc : s.target;
  std::vector<std::string> theirs, mine;
  if (!AttributeNames(from, -1, &theirs) || !AttributeNames("", s.fd, &mine)) return false;
  for (const std::string& name : mine)
    if (std::find(theirs.begin(), theirs.end(), name) == theirs.end() && fremovexattr(s.fd, name.c_str()) != 0 &&
        errno != ENODATA)
      return false;
  std::vector<char> value;
  for (const std::string& name : theirs) {
    if (name == "security.capability") continue;
    if (!AttributeValue(from, name, &value)) return false;
    if (fsetxattr(s.fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// ---- staging -----------------------------------------------------------------------------------

// Finds the file a path leads to as the kernel follows it for this process, so that its
// protections of links apply: opened as a path (no data, no waiting, no side effect on a
// device), or where a link dangles, made empty through the link as an open that creates would
// make it. Fills s->folder, name, target, and for a file that is there now file, dev, ino and
// exists (and created); a new name is left for the temporary file to take. False with errno.
static bool FindTarget(const char* path, StagedWrite* s, struct stat* st) {
  int fd = open(path, O_PATH | O_CLOEXEC);
  int cause = errno;
  if (fd < 0 && cause == ENOENT) {
    struct stat ls;
    if (lstat(path, &ls) != 0 || !S_ISLNK(ls.st_mode)) {
      // A new name: its folder as the kernel finds it.
      s->target = path;
      s->name = BaseOf(path);
      s->folder = open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (s->folder < 0) {
        errno = errno == ENOENT ? errNoFolder : OpenCause(errno, path);
        return false;
      }
      if (s->name.empty() || s->name == "." || s->name == "..") {
        errno = errNotAFile;
        return false;
      }
      return true;
    }
    // A link to a file that is not there yet: made through the link, and noted at once.
    sigset_t old;
    HoldEndingSignals(&old);
    fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    cause = fd < 0 ? (errno == ENOENT ? errNoFolder : OpenCause(errno, path)) : 0;
    if (fd >= 0 && fstat(fd, st) != 0) cause = errno;
    if (fd >= 0 && !cause && !S_ISREG(st->st_mode)) cause = errNotAFile;
    if (fd >= 0 && !cause && !NameOfOpenFile(fd, *st, path, s)) cause = errno;
    if (!cause) {
      s->created = true;
      s->dev = st->st_dev;
      s->ino = st->st_ino;
      s->createdSlot = NoteLeftover(s->folder, s->name);
    }
    ReleaseEndingSignals(&old);
  } else if (fd < 0) {
    cause = OpenCause(cause, path);
  } else {
    cause = fstat(fd, st) != 0 ? errno : !S_ISREG(st->st_mode) ? errNotAFile : 0;
    if (!cause && !NameOfOpenFile(fd, *st, path, s)) cause = errno;
  }
  if (cause) {
    if (fd >= 0) close(fd);
    errno = cause;
    return false;
  }
  s->file = fd;
  s->exists = true;
  s->dev = st->st_dev;
  s->ino = st->st_ino;
  return true;
}

int StageWrite(const char* path, StagedWrite* s) {
  *s = StagedWrite{};
  if (!path || !*path) {
    errno = ENOENT;
    return 0;
  }
  struct stat st;
  bool ok = FindTarget(path, s, &st);
  if (ok && s->exists) {
    // The checks on the file itself.
    int cause = 0;
    if ((st.st_mode & 0222) == 0)
      cause = errReadOnlyFile;
    else if (faccessat(s->folder, s->name.c_str(), W_OK, AT_EACCESS) != 0)
      cause = errno;
    if (cause) {
      DropStaged(s);
      errno = cause;
      return 0;
    }
    // Another name of the same file would keep the old content after a replacement.
    s->inPlace = st.st_nlink > 1;
  }
  if (!ok) {
    int cause = errno;
    DropStaged(s);
    errno = cause;
    return 0;
  }
  // A replacement starts private and takes the file's bits below; a new file has the bits (and
  // inherited ACL) any new file of this process would have in that folder.
  s->fd = MakeTemporary(s, s->exists ? 0600 : 0666);
  if (s->fd < 0) {
    // The folder exists (it is open), so a name it does not take is the folder's refusal.
    s->tempCause = errno == ENOENT ? errFolderTakesNoFile : errno;
    // A writable file in a folder that takes no new file can still be written in place.
    if (s->exists) {
      s->inPlace = true;
      return 1;
    }
    int cause = s->tempCause;
    DropStaged(s);
    errno = cause;
    return 0;
  }
  if (!s->exists) return 1;
  // The replacement must be the old file in all but content; an owner or group that this
  // process cannot give it back, or an extended attribute that it cannot set, means writing in
  // place instead. The owner first: a change of owner may clear set-id bits that the bits below
  // then restore; an ACL set after the bits agrees with them, and a set-id bit it clears comes
  // back at the end.
  if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(s->fd, st.st_uid, st.st_gid) != 0)
    s->inPlace = true;
  mode_t mode = st.st_mode & 07777;
  bool given = fchmod(s->fd, mode) == 0;
  if (given && !s->inPlace && !CopyAttributes(*s)) s->inPlace = true;
  struct stat now;
  if (given && fstat(s->fd, &now) == 0 && (now.st_mode & 07777) != mode) given = fchmod(s->fd, mode) == 0;
  if (!given) {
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
  sigset_t old;
  HoldEndingSignals(&old);
  if (!s->temp.empty() && s->folder >= 0) unlinkat(s->folder, s->temp.c_str(), 0);
  s->temp.clear();
  LetGoLeftover(&s->tempSlot);
  // A file made empty through a dangling link goes again, unless something else is there now.
  struct stat st;
  if (s->created && fstatat(s->folder, s->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == s->dev &&
      st.st_ino == s->ino && st.st_size == 0)
    unlinkat(s->folder, s->name.c_str(), 0);
  s->created = false;
  LetGoLeftover(&s->createdSlot);
  ReleaseEndingSignals(&old);
  if (s->file >= 0) close(s->file);
  s->file = -1;
  if (s->folder >= 0) close(s->folder);
  s->folder = -1;
}

// The file has its new content in its place: nothing of it is to be removed any more.
static void Placed(StagedWrite* s) {
  s->created = false;
  LetGoLeftover(&s->createdSlot);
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

// Old contents larger than this are not kept for writing back after a failure part-way.
static const off_t keepOldLimit = 64 * 1024 * 1024;

// Writes the staged file in place: the same inode, its links, owner, permissions and attributes
// untouched. The new length is reserved before anything is written, and a failure after that
// writes the old content back. Returns false with errno.
static bool WriteInPlace(const StagedWrite& s, const uint8_t* data, size_t size) {
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = openat(s.folder, s.name.c_str(), O_RDWR | flags);
  bool canRead = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = openat(s.folder, s.name.c_str(), O_WRONLY | flags);
  if (fd < 0) return false;
  struct stat st;
  int cause = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? errNotAFile : st.st_dev != s.dev || st.st_ino != s.ino ? ESTALE : 0;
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

// Writes a staged file in place and lets its staging go. Result 1 or 0 with errno.
static int FinishInPlace(StagedWrite* s, const uint8_t* data, size_t size) {
  if (s->fd >= 0) close(s->fd);
  s->fd = -1;
  bool ok = WriteInPlace(*s, data, size);
  int cause = errno;
  if (ok) Placed(s);
  DropStaged(s);
  errno = cause;
  return ok ? 1 : 0;
}

int WriteFileAtomic(const char* path, const void* data, size_t size) {
  const uint8_t* bytes = (const uint8_t*)data;
  StagedWrite s;
  if (!StageWrite(path, &s)) return 0;
  if (s.inPlace) return FinishInPlace(&s, bytes, size);
  bool ok = WriteStaged(&s, bytes, size);
  int cause = errno;
  if (ok) {
    sigset_t old;
    HoldEndingSignals(&old);
    if (renameat(s.folder, s.temp.c_str(), s.folder, s.name.c_str()) == 0) {
      s.temp.clear();
      LetGoLeftover(&s.tempSlot);
      Placed(&s);
    } else {
      ok = false;
      cause = errno;
    }
    ReleaseEndingSignals(&old);
    // A file that is itself a mount point (bound into a container) cannot be renamed over.
    if (!ok && cause == EBUSY && s.exists && !s.created) return FinishInPlace(&s, bytes, size);
  }
  if (ok) SyncFolder(s.folder);
  DropStaged(&s);
  errno = cause;
  return ok ? 1 : 0;
}

// ---- several files together --------------------------------------------------------------------

// How a file of WriteFilesTogether was placed, so that a later failure can put it back.
enum {
  placedNot = 0,
  placedExchanged,  // exchanged with the file it replaces, whose old content is now at the temporary name
  placedNew,        // renamed to a name where no file was before this write
  placedForGood,    // where it cannot be put back: renamed over a file where no exchange is offered,
                    // or written in place
};

struct Together {
  StagedWrite staged;
  int placed = placedNot;
};

// Exchanges two names of one folder atomically; 0 done, -1 failed or not offered by the
// filesystem.
static int ExchangeNames(int folder, const char* a, const char* b) {
#ifdef RENAME_EXCHANGE
  return renameat2(folder, a, folder, b, RENAME_EXCHANGE);
#else
  (void)folder;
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
// is written from its bytes. Returns false with errno.
static bool PlaceTogether(const FileContent& f, Together* t) {
  StagedWrite* s = &t->staged;
  if (s->inPlace) {
    if (!WriteInPlace(*s, (const uint8_t*)f.data, f.size)) return false;
    Placed(s);
    t->placed = placedForGood;
    return true;
  }
  struct stat st;
  bool existed = fstatat(s->folder, s->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed) {
    if (ExchangeNames(s->folder, s->temp.c_str(), s->name.c_str()) == 0) {
      t->placed = placedExchanged;
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  }
  if (renameat(s->folder, s->temp.c_str(), s->folder, s->name.c_str()) != 0) return false;
  s->temp.clear();
  LetGoLeftover(&s->tempSlot);
  // A file this write made empty through a dangling link was not there before it.
  t->placed = existed && !s->created ? placedForGood : placedNew;
  return true;
}

// Puts back what was placed (newest first) and removes every temporary file.
static void PutBack(std::vector<Together>& all) {
  for (size_t k = all.size(); k-- > 0;) {
    Together& t = all[k];
    StagedWrite* s = &t.staged;
    if (t.placed == placedExchanged) ExchangeNames(s->folder, s->temp.c_str(), s->name.c_str());
    if (t.placed == placedNew) unlinkat(s->folder, s->name.c_str(), 0);
    t.placed = placedNot;
    DropStaged(s);
  }
}

int WriteFilesTogether(const FileContent* files, int count) {
  std::vector<Together> all(count > 0 ? (size_t)count : 0);
  int failed = -1;
  for (int k = 0; k < count && failed < 0; k++)
    if (!StageTogether(files[k], &all[k])) failed = k;
  // From the first file placed to the last, or to the last put back, no signal ends the program:
  // every file is as it was or as it is to be.
  sigset_t old;
  HoldEndingSignals(&old);
  // Those that can be put back first, those written in place last.
  for (int inPlace = 0; inPlace < 2 && failed < 0; inPlace++)
    for (int k = 0; k < count && failed < 0; k++)
      if (all[k].staged.inPlace == (inPlace == 1) && !PlaceTogether(files[k], &all[k])) failed = k;
  if (failed >= 0) {
    int cause = errno;
    PutBack(all);
    ReleaseEndingSignals(&old);
    errno = cause;
    return failed;
  }
  for (Together& t : all) Placed(&t.staged);
  ReleaseEndingSignals(&old);
  // Every file is in place: the folders' new entries are flushed (a file written in place made
  // none), then the replaced contents go.
  std::vector<std::pair<dev_t, ino_t>> flushed;
  for (const Together& t : all) {
    struct stat st;
    if (t.staged.inPlace || fstat(t.staged.folder, &st) != 0) continue;
    if (std::find(flushed.begin(), flushed.end(), std::make_pair(st.st_dev, st.st_ino)) != flushed.end()) continue;
    SyncFolder(t.staged.folder);
    flushed.emplace_back(st.st_dev, st.st_ino);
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
