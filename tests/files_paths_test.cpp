// Unlucky paths for every reader and writer: named pipes, folders and devices where a file is
// wanted, symbolic and hard links, permission bits, owners, folders the writer may not write,
// read-only and full filesystems, missing folders and names too long. Each case runs in a child
// process, so it can take another user's rights (the tests run as root) or a mount namespace of
// its own (a read-only bind mount, a tiny tmpfs) without touching the test program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/export.h"
#include "map/map.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "state/report.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const uid_t nobodyId = 65534;
const char writeText[] = "ファイル作成に失敗しました。空き容量を確認してください";

// ---- the four writers --------------------------------------------------------------------------

struct Writer {
  const char* name;
  Report (*write)(const char* path);
  int failResult;
  const char* failText;
};

Report WriteBitmap(const char* path) { return SaveBitmap16(path, chrSheetBlock); }

const Writer writers[] = {
    {"bitmap", WriteBitmap, 0, writeText},
    {"map", WriteMapFile, 0, writeText},
    {"csource", WriteCSource, -1, "書き込めません"},
    {"chrdata", WriteChrData, 0, writeText},
};

// An editor state whose outputs are all different from the old contents below.
void MakeOutputState() {
  ResetEditorState();
  MakeSheet(0);
  for (int i = 0; i < 65536; i++) ChrSheet[i] = Pal[(i / 7) % 16];
  for (int i = 0; i < 16384; i++) map_data[i] = (uint8_t)(i * 13 + 5);
}

Bytes OldBytes() { return Bytes(40000, 0x5A); }

// ---- running a write in a child process --------------------------------------------------------

// How the child runs the write: as itself, as nobody, in a folder bound read-only, on a tmpfs of
// 8 KiB, or with the file "real.out" a mount point (the file "bound.out" bound onto it).
enum { asSelf, asNobody, asReadOnlyMount, asSmallDisk, asBoundFile };

// Gives the child a mount namespace of its own (a user namespace too when not root), so that
// what it mounts is gone with it. False where the system allows neither.
bool EnterOwnMounts() {
  if (unshare(CLONE_NEWNS) != 0) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto put = [](const char* file, const std::string& text) {
      int fd = open(file, O_WRONLY);
      bool ok = fd >= 0 && write(fd, text.data(), text.size()) == (ssize_t)text.size();
      if (fd >= 0) close(fd);
      return ok;
    };
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
      return false;
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Takes the rights of the user nobody (for root; another user keeps its own).
bool BecomeNobody() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setresgid(nobodyId, nobodyId, nobodyId) == 0 &&
         setresuid(nobodyId, nobodyId, nobodyId) == 0;
}

typedef std::map<std::string, Bytes> Attributes;

struct FileSeen {
  bool exists = false, isLink = false;
  Bytes bytes;
  unsigned mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t links = 0;
  Attributes attributes;  // the extended attributes, by name
};

// The extended attributes of the file a path leads to, as far as this process may see them.
Attributes AttributesOf(const std::string& path) {
  Attributes all;
  char names[65536];
  ssize_t n = listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += (ssize_t)strlen(names + at) + 1) {
    char value[65536];
    ssize_t got = getxattr(path.c_str(), names + at, value, sizeof value);
    all[names + at] = got >= 0 ? Bytes(value, value + got) : Bytes{'?'};
  }
  return all;
}

FileSeen Look(const std::string& path) {
  FileSeen f;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) f.isLink = true;
  if (stat(path.c_str(), &st) != 0) return f;
  f.exists = true;
  f.mode = st.st_mode & 07777;
  f.uid = st.st_uid;
  f.gid = st.st_gid;
  f.links = st.st_nlink;
  if (S_ISREG(st.st_mode)) f.bytes = ReadBytes(path);
  f.attributes = AttributesOf(path);
  return f;
}

// Why the scene of a case cannot be made here; set by its setup in the child, which then skips.
std::string sceneSkipped;

// What a child saw: the report and the files before and after.
struct Seen {
  bool skipped = false;
  std::string why;
  Report report{};
  FileSeen checkBefore, checkAfter, pathAfter;
  int temporaries = 0;  // files of the writer's temporary name left in the folder
};

void PutInt(Bytes& out, long long v) {
  for (int k = 0; k < 8; k++) out.push_back((uint8_t)(v >> (8 * k)));
}
long long GetInt(const Bytes& in, size_t* at) {
  long long v = 0;
  for (int k = 0; k < 8; k++) v |= (long long)in[(*at)++] << (8 * k);
  return v;
}
void PutBytes(Bytes& out, const Bytes& b) {
  PutInt(out, (long long)b.size());
  out.insert(out.end(), b.begin(), b.end());
}
Bytes GetBytes(const Bytes& in, size_t* at) {
  size_t n = (size_t)GetInt(in, at);
  Bytes b(in.begin() + (long)*at, in.begin() + (long)(*at + n));
  *at += n;
  return b;
}
void PutFile(Bytes& out, const FileSeen& f) {
  for (long long v : {(long long)f.exists, (long long)f.isLink, (long long)f.mode, (long long)f.uid,
                      (long long)f.gid, (long long)f.links})
    PutInt(out, v);
  PutBytes(out, f.bytes);
  PutInt(out, (long long)f.attributes.size());
  for (const auto& [name, value] : f.attributes) {
    PutBytes(out, Bytes(name.begin(), name.end()));
    PutBytes(out, value);
  }
}
FileSeen GetFile(const Bytes& in, size_t* at) {
  FileSeen f;
  f.exists = GetInt(in, at);
  f.isLink = GetInt(in, at);
  f.mode = (unsigned)GetInt(in, at);
  f.uid = (uid_t)GetInt(in, at);
  f.gid = (gid_t)GetInt(in, at);
  f.links = (nlink_t)GetInt(in, at);
  f.bytes = GetBytes(in, at);
  for (long long n = GetInt(in, at); n > 0; n--) {
    Bytes name = GetBytes(in, at);
    f.attributes[std::string(name.begin(), name.end())] = GetBytes(in, at);
  }
  return f;
}

struct PathCase {
  const char* name;
  int as;
  bool rootOnly;                           // needs files of another owner, which only root makes
  void (*setup)(const std::string& dir);   // builds the scene before the write, with full rights
  std::string path;                        // the name given to the writer, in the folder
  const char* check;                       // the file that shows the outcome, in the folder
  long long failAfter;                     // the disk fills up after this many bytes (-1: never)
  const char* cause;                       // the cause line of a refusal; nullptr: written
  Attributes newAttributes = {};           // the extended attributes a file the write makes has
};

// A fresh folder that the user nobody can reach too: the test folder may lie below a folder
// only its owner may enter (a checkout in a private temporary folder), so the cases make theirs
// in the system's temporary folder, which everyone may enter.
std::string FolderEveryoneReaches() {
  static int made = 0;
  std::string dir = std::filesystem::temp_directory_path().string() + "/dottario-paths-" +
                    std::to_string(getpid()) + "-" + std::to_string(made++);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  chmod(dir.c_str(), 0755);
  return dir;
}

// Starts a case's child with a pipe to the parent (fds); the child keeps only the writing end.
pid_t ForkCase(int fds[2]) {
  if (pipe(fds) != 0) abort();
  pid_t child = fork();
  if (child == 0) close(fds[0]);
  return child;
}

// A case's child ends: it writes whether it skipped the case and why, then what it saw (out), to
// fd, and exits.
[[noreturn]] void ChildEnds(int fd, bool skipped, const std::string& why, Bytes* out) {
  Bytes head{(uint8_t)skipped};
  head.insert(head.end(), why.begin(), why.end());
  head.push_back(0);
  out->insert(out->begin(), head.begin(), head.end());
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = write(fd, out->data() + done, out->size() - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  _exit(0);
}

// What a case's child wrote to fd, read once the child has ended; then the case's folder goes
// (the case may have taken the write bits of the folder below it named by locked, or of the folder
// itself when locked is ""). The child starts with whether it skipped the case and why; *at is set
// past that.
Bytes ChildSaid(int fd, pid_t child, const std::string& dir, const std::string& locked, bool* skipped,
                std::string* why, size_t* at) {
  Bytes in;
  uint8_t buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) in.insert(in.end(), buf, buf + n);
  close(fd);
  waitpid(child, nullptr, 0);
  std::error_code ec;
  std::filesystem::permissions(dir + locked, std::filesystem::perms::all, ec);
  std::filesystem::remove_all(dir, ec);
  if (in.empty()) {
    *skipped = true;
    *why = "the child said nothing";
    return in;
  }
  *skipped = in[0];
  *at = 1;
  while (*at < in.size() && in[*at]) *why += (char)in[(*at)++];
  (*at)++;
  return in;
}

// Runs one writer on one case in a child process and reports what it saw.
Seen RunCase(const PathCase& c, const Writer& w) {
  std::string dir = FolderEveryoneReaches();
  int fds[2];
  pid_t child = ForkCase(fds);
  if (child == 0) {
    Bytes out;
    auto finish = [&](bool skipped, const std::string& why) { ChildEnds(fds[1], skipped, why, &out); };
    if (c.as == asReadOnlyMount || c.as == asSmallDisk || c.as == asBoundFile) {
      if (!EnterOwnMounts()) finish(true, "no mount namespace can be made here");
      if (c.as == asSmallDisk && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k,mode=0755") != 0)
        finish(true, "no tmpfs can be mounted here");
    }
    c.setup(dir);
    if (!sceneSkipped.empty()) finish(true, sceneSkipped);
    std::string check = dir + "/" + c.check;
    FileSeen before = Look(check);
    if (c.as == asReadOnlyMount &&
        (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
         mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0))
      finish(true, "no read-only bind mount can be made here");
    if (c.as == asBoundFile &&
        mount((dir + "/bound.out").c_str(), (dir + "/real.out").c_str(), nullptr, MS_BIND, nullptr) != 0)
      finish(true, "no file can be bound here");
    if (c.as == asNobody && !BecomeNobody()) finish(true, "cannot take the rights of nobody");
    writeFailAfterBytes = c.failAfter;
    Report r = w.write((dir + "/" + c.path).c_str());
    writeFailAfterBytes = -1;
    PutInt(out, r.result);
    PutInt(out, r.fault);
    PutInt(out, r.cause);
    PutFile(out, before);
    PutFile(out, Look(check));
    PutFile(out, Look(dir + "/" + c.path));
    int temporaries = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      temporaries += e.path().filename().string().rfind(".dottario-", 0) == 0;
    PutInt(out, temporaries);
    finish(false, "");
  }
  close(fds[1]);
  Seen s;
  size_t at = 0;
  Bytes in = ChildSaid(fds[0], child, dir, "", &s.skipped, &s.why, &at);
  if (s.skipped) return s;
  s.report.result = (int)GetInt(in, &at);
  s.report.fault = (int)GetInt(in, &at);
  s.report.cause = (int)GetInt(in, &at);
  s.checkBefore = GetFile(in, &at);
  s.checkAfter = GetFile(in, &at);
  s.pathAfter = GetFile(in, &at);
  s.temporaries = (int)GetInt(in, &at);
  return s;
}

// ---- the scenes --------------------------------------------------------------------------------

void Old(const std::string& file, unsigned mode = 0644) {
  WriteBytes(file, OldBytes());
  chmod(file.c_str(), mode);
}
void Link(const std::string& to, const std::string& name) {
  if (symlink(to.c_str(), name.c_str()) != 0) abort();
}

const std::string longName = std::string(300, 'n') + ".out";

// Sets an extended attribute of a scene; where the filesystem takes none of its kind, the case
// is skipped.
void Attribute(const std::string& file, const char* name, const Bytes& value) {
  if (setxattr(file.c_str(), name, value.data(), value.size(), 0) != 0)
    sceneSkipped = std::string("the filesystem here takes no attribute ") + name + " (" + strerror(errno) + ")";
}

// A POSIX ACL as the kernel keeps it in its attribute: version 2, then each entry's tag,
// permissions and user or group id.
enum { aclUserObj = 1, aclUser = 2, aclGroupObj = 4, aclMask = 0x10, aclOther = 0x20 };
const uint32_t aclNoId = 0xFFFFFFFF;
Bytes Acl(std::initializer_list<std::array<uint32_t, 3>> entries) {
  Bytes b = {2, 0, 0, 0};
  for (const auto& [tag, perm, id] : entries)
    for (uint32_t v : {tag | perm << 16, id})
      for (int k = 0; k < 4; k++) b.push_back((uint8_t)(v >> (8 * k)));
  return b;
}

// A link of the user nobody in the case's folder made sticky and writable by everyone, to
// real.out (made by root when `toFile`). Skipped where the kernel follows such links.
void LinkOfNobodyInStickyFolder(const std::string& d, bool toFile) {
  FILE* f = fopen("/proc/sys/fs/protected_symlinks", "r");
  int on = 0;
  if (!f || fscanf(f, "%d", &on) != 1) on = 0;
  if (f) fclose(f);
  if (!on) sceneSkipped = "fs.protected_symlinks is 0 here: the kernel follows every link";
  chmod(d.c_str(), 01777);
  if (toFile) Old(d + "/real.out");
  Link("real.out", d + "/name.out");
  if (lchown((d + "/name.out").c_str(), nobodyId, nobodyId) != 0) abort();
}

const char linkProtected[] =
    "他のユーザーのシンボリックリンクです。誰でも書き込めるフォルダにあるため、システムの保護によりたどれません。";

const std::vector<PathCase> pathCases = {
    // Symbolic links lead to the file that is written; the link stays a link.
    {"LinkToFile", asSelf, false, [](const std::string& d) { Old(d + "/real.out"); Link("real.out", d + "/name.out"); },
     "name.out", "real.out", -1, nullptr},
    {"LinkToLinkByAbsolutePath", asSelf, false,
     [](const std::string& d) {
       Old(d + "/real.out");
       Link(d + "/real.out", d + "/mid.out");
       Link("mid.out", d + "/name.out");
     },
     "name.out", "real.out", -1, nullptr},
    {"LinkIntoAnotherFolder", asSelf, false,
     [](const std::string& d) {
       mkdir((d + "/sub").c_str(), 0755);
       Old(d + "/sub/real.out");
       Link("sub/real.out", d + "/name.out");
     },
     "name.out", "sub/real.out", -1, nullptr},
    {"DanglingLinkMakesItsFile", asSelf, false, [](const std::string& d) { Link("real.out", d + "/name.out"); },
     "name.out", "real.out", -1, nullptr},
    {"LinkLoop", asSelf, false,
     [](const std::string& d) {
       Link("b.out", d + "/name.out");
       Link("name.out", d + "/b.out");
     },
     "name.out", "name.out", -1, "シンボリックリンクが循環しています。"},
    // Every name of a hard-linked file sees the new content.
    {"HardLink", asSelf, false,
     [](const std::string& d) {
       Old(d + "/real.out");
       if (link((d + "/real.out").c_str(), (d + "/name.out").c_str()) != 0) abort();
     },
     "name.out", "real.out", -1, nullptr},
    // The file's permission bits, owner and group stay.
    {"KeepsPermissionBits", asSelf, false, [](const std::string& d) { Old(d + "/real.out", 0640); }, "real.out",
     "real.out", -1, nullptr},
    {"KeepsOwnerAndGroup", asSelf, true,
     [](const std::string& d) {
       Old(d + "/real.out", 0604);
       if (chown((d + "/real.out").c_str(), nobodyId, nobodyId) != 0) abort();
     },
     "real.out", "real.out", -1, nullptr},
    {"OtherUsersWritableFileKeepsItsOwner", asNobody, true,
     [](const std::string& d) {
       chmod(d.c_str(), 0777);
       Old(d + "/real.out", 0666);
     },
     "real.out", "real.out", -1, nullptr},
    // A writable file in a folder that takes no new file is written in place.
    {"FolderNotWritableFileWritable", asNobody, false,
     [](const std::string& d) {
       Old(d + "/real.out", 0666);
       chmod(d.c_str(), 0555);
     },
     "real.out", "real.out", -1, nullptr},
    // A file that is a mount point cannot be renamed over: it is written in place.
    {"FileIsAMountPoint", asBoundFile, false,
     [](const std::string& d) {
       Old(d + "/real.out");
       Old(d + "/bound.out");
     },
     "real.out", "real.out", -1, nullptr},
    // Extended attributes stay: user attributes, a POSIX ACL (and the group bits that show its
    // mask), through a link too; a replacement takes none of its folder's default ACL, which a
    // new file takes as any new file does.
    {"KeepsUserAttributes", asSelf, false,
     [](const std::string& d) {
       Old(d + "/real.out");
       Attribute(d + "/real.out", "user.dottario.text", {'s', 'h', 'e', 'e', 't'});
       Bytes every(256);
       for (int k = 0; k < 256; k++) every[k] = (uint8_t)k;
       Attribute(d + "/real.out", "user.dottario.every-byte", every);
     },
     "real.out", "real.out", -1, nullptr},
    {"KeepsAcl", asSelf, false,
     [](const std::string& d) {
       Old(d + "/real.out", 0640);
       Attribute(d + "/real.out", "system.posix_acl_access",
                 Acl({{aclUserObj, 6, aclNoId}, {aclUser, 6, nobodyId}, {aclGroupObj, 4, aclNoId}, {aclMask, 6, aclNoId},
                      {aclOther, 0, aclNoId}}));
     },
     "real.out", "real.out", -1, nullptr},
    {"KeepsAttributesThroughLink", asSelf, false,
     [](const std::string& d) {
       Old(d + "/real.out");
       Attribute(d + "/real.out", "user.dottario", {1, 2, 3});
       Link("real.out", d + "/name.out");
     },
     "name.out", "real.out", -1, nullptr},
    {"TakesNoDefaultAclOfItsFolder", asSelf, false,
     [](const std::string& d) {
       Old(d + "/real.out");
       Attribute(d, "system.posix_acl_default",
                 Acl({{aclUserObj, 7, aclNoId}, {aclUser, 7, nobodyId}, {aclGroupObj, 5, aclNoId}, {aclMask, 7, aclNoId},
                      {aclOther, 5, aclNoId}}));
     },
     "real.out", "real.out", -1, nullptr},
    {"NewFileTakesTheDefaultAclOfItsFolder", asSelf, false,
     [](const std::string& d) {
       Attribute(d, "system.posix_acl_default",
                 Acl({{aclUserObj, 7, aclNoId}, {aclUser, 7, nobodyId}, {aclGroupObj, 5, aclNoId}, {aclMask, 7, aclNoId},
                      {aclOther, 5, aclNoId}}));
     },
     "new.out", "new.out", -1, nullptr,
     // The default ACL within the bits of a new file (rw- for everyone, no umask with an ACL).
     {{"system.posix_acl_access",
       Acl({{aclUserObj, 6, aclNoId}, {aclUser, 7, nobodyId}, {aclGroupObj, 5, aclNoId}, {aclMask, 6, aclNoId},
            {aclOther, 4, aclNoId}})}}},
    // An attribute this user may not set (security.*, the superuser's) keeps the file in place.
    {"AttributeOnlyRootSetsKeptInPlace", asNobody, true,
     [](const std::string& d) {
       chmod(d.c_str(), 0777);
       Old(d + "/real.out", 0644);
       if (chown((d + "/real.out").c_str(), nobodyId, nobodyId) != 0) abort();
       Attribute(d + "/real.out", "security.dottario", {'r', 'o', 'o', 't'});
     },
     "real.out", "real.out", -1, nullptr},
    // Refusals: the target stays as it was and the message names the cause.
    {"ReadOnlyFile", asSelf, false, [](const std::string& d) { Old(d + "/real.out", 0444); }, "real.out", "real.out",
     -1, "読み取り専用のファイルです。"},
    {"ReadOnlyFileThroughLink", asSelf, false,
     [](const std::string& d) {
       Old(d + "/real.out", 0444);
       Link("real.out", d + "/name.out");
     },
     "name.out", "real.out", -1, "読み取り専用のファイルです。"},
    {"FolderAndFileNotWritable", asNobody, true,
     [](const std::string& d) {
       Old(d + "/real.out", 0644);
       chmod(d.c_str(), 0555);
     },
     "real.out", "real.out", -1, "アクセスする権限がありません。"},
    {"NewFileInFolderNotWritable", asNobody, true, [](const std::string& d) { chmod(d.c_str(), 0555); }, "new.out",
     "new.out", -1, "アクセスする権限がありません。"},
    {"MissingFolder", asSelf, false, [](const std::string&) {}, "no/such/name.out", "no/such/name.out", -1,
     "保存先のフォルダがありません。"},
    {"NameIsAFolder", asSelf, false, [](const std::string& d) { mkdir((d + "/name.out").c_str(), 0755); },
     "name.out", "name.out", -1, "通常のファイルではありません。"},
    {"NameIsAPipe", asSelf, false, [](const std::string& d) { mkfifo((d + "/name.out").c_str(), 0644); }, "name.out",
     "name.out", -1, "通常のファイルではありません。"},
    {"FolderPartIsAFile", asSelf, false, [](const std::string& d) { Old(d + "/real.out"); }, "real.out/name.out",
     "real.out", -1, "パスの途中にフォルダでないものがあります。"},
    {"NameTooLong", asSelf, false, [](const std::string&) {}, longName, "real.out", -1, "ファイル名が長すぎます。"},
    {"DiskFullPartWay", asSelf, false, [](const std::string& d) { Old(d + "/real.out"); }, "real.out", "real.out",
     100, "ディスクの空き容量が足りません。"},
    {"DiskFullPartWayInPlace", asSelf, false,
     [](const std::string& d) {
       Old(d + "/real.out");
       if (link((d + "/real.out").c_str(), (d + "/name.out").c_str()) != 0) abort();
     },
     "name.out", "real.out", 100, "ディスクの空き容量が足りません。"},
    {"ReadOnlyFilesystem", asReadOnlyMount, false, [](const std::string& d) { Old(d + "/real.out"); }, "real.out",
     "real.out", -1, "読み取り専用のファイルシステムです。"},
    {"ReadOnlyFilesystemNewFile", asReadOnlyMount, false, [](const std::string&) {}, "new.out", "new.out", -1,
     "読み取り専用のファイルシステムです。"},
    {"FullFilesystem", asSmallDisk, false, [](const std::string&) {}, "new.out", "new.out", -1,
     "ディスクの空き容量が足りません。"},
    // The kernel follows the links: the superuser does not follow another user's link in a
    // sticky folder that everyone may write (fs.protected_symlinks), to a file or to none yet.
    {"LinkOfAnotherUserInStickyFolder", asSelf, true, [](const std::string& d) { LinkOfNobodyInStickyFolder(d, true); },
     "name.out", "real.out", -1, linkProtected},
    {"DanglingLinkOfAnotherUserInStickyFolder", asSelf, true,
     [](const std::string& d) { LinkOfNobodyInStickyFolder(d, false); }, "name.out", "real.out", -1, linkProtected},
    {"FullFilesystemInPlace", asSmallDisk, false,
     [](const std::string& d) {
       WriteBytes(d + "/real.out", Bytes(100, 0x5A));
       if (link((d + "/real.out").c_str(), (d + "/name.out").c_str()) != 0) abort();
     },
     "name.out", "real.out", -1, "ディスクの空き容量が足りません。"},
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class WriterPaths : public testing::TestWithParam<PathCase> {};

TEST_P(WriterPaths, WritesTheRightFileOrRefusesNamingTheCause) {
  const PathCase& c = GetParam();
  if (c.rootOnly && geteuid() != 0) GTEST_SKIP() << "needs a file of another owner, which only root makes";
  MakeOutputState();
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    // The writer's content, written plainly to a fresh name.
    std::string plain = TempDir() + "/plain.out";
    ASSERT_EQ(w.write(plain.c_str()).result, 1);
    Bytes want = ReadBytes(plain);

    Seen s = RunCase(c, w);
    if (s.skipped) GTEST_SKIP() << s.why;
    EXPECT_EQ(s.temporaries, 0) << "a temporary file was left behind";
    if (!c.cause) {
      EXPECT_EQ(s.report.result, 1) << ReportMessage(s.report);
      EXPECT_EQ(s.checkAfter.bytes, want);
      if (s.checkBefore.exists) {
        EXPECT_EQ(s.checkAfter.mode, s.checkBefore.mode);
        EXPECT_EQ(s.checkAfter.uid, s.checkBefore.uid);
        EXPECT_EQ(s.checkAfter.gid, s.checkBefore.gid);
        EXPECT_EQ(s.checkAfter.links, s.checkBefore.links);
        EXPECT_TRUE(s.checkAfter.attributes == s.checkBefore.attributes) << "extended attributes changed";
      } else {
        EXPECT_TRUE(s.checkAfter.attributes == c.newAttributes) << "extended attributes of the new file";
      }
      if (c.path != c.check) {
        // The name written through still leads to the file: a link stays a link, a hard link
        // shows the same content.
        EXPECT_EQ(s.pathAfter.isLink, strcmp(c.name, "HardLink") != 0);
        EXPECT_EQ(s.pathAfter.bytes, want);
      }
    } else {
      EXPECT_EQ(s.report.result, w.failResult);
      EXPECT_EQ(std::string(ReportMessage(s.report)), std::string(w.failText) + "\n原因：" + c.cause);
      EXPECT_EQ(s.checkAfter.exists, s.checkBefore.exists);
      EXPECT_EQ(s.checkAfter.bytes, s.checkBefore.bytes);
      EXPECT_EQ(s.checkAfter.mode, s.checkBefore.mode);
      EXPECT_TRUE(s.checkAfter.attributes == s.checkBefore.attributes);
      if (s.pathAfter.exists) {
        EXPECT_EQ(s.pathAfter.bytes, s.checkBefore.bytes);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, WriterPaths, testing::ValuesIn(pathCases),
                         [](const testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

// The command line's English line names the cause too.
TEST(WriterPaths, EnglishLineNamesTheCause) {
  EXPECT_STREQ(ReportEnglish(Refused(faultWrite, errReadOnlyFile)), "cannot write file: the file is read-only");
  EXPECT_STREQ(ReportEnglish(Refused(faultOpen, errNotAFile)), "cannot open file: not a regular file");
  EXPECT_STREQ(ReportEnglish(Refused(faultMapShort)), "map file shorter than 16384 bytes");
  EXPECT_STREQ(ReportMessage(Refused(faultMapShort)), "マップデータは16384バイト必要です。");
}

// A folder that exists but takes no file (/proc) is named as such, not as a missing folder.
TEST(WriterPaths, FolderThatTakesNoFileIsNamedSo) {
  MakeOutputState();
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    Report r = w.write("/proc/version.c");
    EXPECT_EQ(r.result, w.failResult);
    EXPECT_EQ(std::string(ReportMessage(r)), std::string(w.failText) + "\n原因：保存先のフォルダにはファイルを作れません。");
    EXPECT_EQ(std::string(ReportEnglish(r)), "cannot write file: the folder takes no new file");
  }
}

// ---- several files together --------------------------------------------------------------------

// Every entry under a folder, by its path relative to the folder: its kind, permission bits,
// owner, group, link count, device and inode (the same file, not a copy), its bytes (for a
// symbolic link the name it holds) and a file's extended attributes.
struct Entry {
  long long type = 0, mode = 0, uid = 0, gid = 0, links = 0, dev = 0, ino = 0;
  Bytes bytes;
  Bytes attributes;  // of a file: its extended attributes, each name and value with their lengths
  bool operator==(const Entry&) const = default;
};
typedef std::map<std::string, Entry> Scene;

Scene Snap(const std::string& dir) {
  Scene scene;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) != 0) continue;
    Entry n{st.st_mode & S_IFMT, st.st_mode & 07777, st.st_uid, st.st_gid, (long long)st.st_nlink,
            (long long)st.st_dev, (long long)st.st_ino, {}, {}};
    if (S_ISREG(st.st_mode)) {
      n.bytes = ReadBytes(e.path());
      for (const auto& [name, value] : AttributesOf(e.path())) {
        PutBytes(n.attributes, Bytes(name.begin(), name.end()));
        PutBytes(n.attributes, value);
      }
    }
    if (S_ISLNK(st.st_mode)) {
      std::string to = std::filesystem::read_symlink(e.path()).string();
      n.bytes.assign(to.begin(), to.end());
    }
    scene[e.path().lexically_relative(dir).string()] = n;
  }
  return scene;
}

// One line an entry, the bytes as their length and a hash: what a failed comparison shows.
std::string Describe(const Scene& scene) {
  std::string text;
  for (const auto& [name, e] : scene) {
    unsigned long long hash = 14695981039346656037ull;
    for (uint8_t b : e.bytes) hash = (hash ^ b) * 1099511628211ull;
    unsigned long long attributes = 14695981039346656037ull;
    for (uint8_t b : e.attributes) attributes = (attributes ^ b) * 1099511628211ull;
    char line[240];
    snprintf(line, sizeof line, " type %llo mode %llo owner %lld:%lld links %lld file %lld:%lld bytes %zu #%016llx attributes #%016llx\n",
             (unsigned long long)e.type, (unsigned long long)e.mode, e.uid, e.gid, e.links, e.dev, e.ino,
             e.bytes.size(), hash, attributes);
    text += name + line;
  }
  return text;
}

int Temporaries(const Scene& scene) {
  int n = 0;
  for (const auto& entry : scene)
    n += std::filesystem::path(entry.first).filename().string().rfind(".dottario-", 0) == 0;
  return n;
}

void PutScene(Bytes& out, const Scene& scene) {
  PutInt(out, (long long)scene.size());
  for (const auto& [name, e] : scene) {
    PutBytes(out, Bytes(name.begin(), name.end()));
    for (long long v : {e.type, e.mode, e.uid, e.gid, e.links, e.dev, e.ino}) PutInt(out, v);
    PutBytes(out, e.bytes);
    PutBytes(out, e.attributes);
  }
}
Scene GetScene(const Bytes& in, size_t* at) {
  Scene scene;
  for (long long n = GetInt(in, at); n > 0; n--) {
    Bytes name = GetBytes(in, at);
    Entry e;
    for (long long* v : {&e.type, &e.mode, &e.uid, &e.gid, &e.links, &e.dev, &e.ino}) *v = GetInt(in, at);
    e.bytes = GetBytes(in, at);
    e.attributes = GetBytes(in, at);
    scene[std::string(name.begin(), name.end())] = e;
  }
  return scene;
}

// The new content of the k-th file of a write: sizes 10000, 20001, 30002 ... bytes.
Bytes Content(int k) {
  Bytes b((size_t)(10000 * (k + 1) + k));
  for (size_t i = 0; i < b.size(); i++) b[i] = (uint8_t)(i * 31 + (size_t)k * 7 + 1);
  return b;
}

void Put(const std::string& file, size_t size, char fill, unsigned mode) {
  WriteBytes(file, Bytes(size, (uint8_t)fill));
  chmod(file.c_str(), mode);
}
void Folder(const std::string& folder, unsigned mode) {
  mkdir(folder.c_str(), mode);
  chmod(folder.c_str(), mode);
}

// The scene every case starts from, made with full rights:
//   a/     old.dat (0640, a user attribute), real.c (0604), readonly.dat (0444), mount.png and onto.png, a folder sub.png
//   b/     link.c, a link to ../a/real.c; hard.map with a second name, hard2.map
//   c/     open to everyone (0777), with roots.dat (0666) of the one who made the scene
//   shut/  taking no new file (0555), with open.dat (0666)
void MakeScene(const std::string& d) {
  Folder(d + "/a", 0755);
  Folder(d + "/b", 0755);  // already there, and a small disk, in the case that needs one
  Folder(d + "/c", 0777);
  Put(d + "/a/old.dat", 500, 'o', 0640);
  // An extended attribute that a replacement keeps (where the filesystem takes one).
  const char note[] = "kept";
  setxattr((d + "/a/old.dat").c_str(), "user.dottario.note", note, sizeof note, 0);
  Put(d + "/a/real.c", 600, 'r', 0604);
  Put(d + "/a/readonly.dat", 700, 'q', 0444);
  Put(d + "/a/mount.png", 800, 'm', 0644);
  Put(d + "/a/onto.png", 900, 'n', 0644);
  Folder(d + "/a/sub.png", 0755);
  Link("../a/real.c", d + "/b/link.c");
  Put(d + "/b/hard.map", 500, 'h', 0644);
  if (link((d + "/b/hard.map").c_str(), (d + "/b/hard2.map").c_str()) != 0) abort();
  Put(d + "/c/roots.dat", 400, 's', 0666);
  Folder(d + "/shut", 0755);
  Put(d + "/shut/open.dat", 300, 'p', 0666);
  chmod((d + "/shut").c_str(), 0555);
}

struct TogetherCase {
  const char* name;
  int as;         // asSelf, asNobody, asBoundFile (a/onto.png bound onto a/mount.png) or asSmallDisk
                  // (b a tmpfs of 32 KiB)
  bool rootOnly;  // needs a file of another owner, which only root makes
  std::vector<std::string> paths;  // the files written, in the scene's folder; the k-th gets Content(k)
  long long failAfter;             // the disk fills up after this many bytes of a file (-1: never)
  int failed;                      // the index of the file that fails; -1 all written
  int cause;                       // its errno
};

struct TogetherSeen {
  bool skipped = false;
  std::string why;
  int failed = 0, cause = 0;
  long long uid = 0, gid = 0;  // of the writing process
  Scene before, after;
};

// Makes the scene in a child process (in a mount namespace of its own where the case needs one),
// writes the files from a grandchild with the case's rights, and looks at the scene before and
// after with full rights.
TogetherSeen RunTogether(const TogetherCase& c) {
  std::string dir = FolderEveryoneReaches();
  int fds[2];
  pid_t child = ForkCase(fds);
  if (child == 0) {
    Bytes out;
    auto finish = [&](bool skipped, const std::string& why) { ChildEnds(fds[1], skipped, why, &out); };
    umask(022);
    if (c.as == asBoundFile || c.as == asSmallDisk) {
      if (!EnterOwnMounts()) finish(true, "no mount namespace can be made here");
      Folder(dir + "/b", 0755);
      if (c.as == asSmallDisk && mount("tmpfs", (dir + "/b").c_str(), "tmpfs", 0, "size=32k,mode=0755") != 0)
        finish(true, "no tmpfs can be mounted here");
    }
    MakeScene(dir);
    if (c.as == asBoundFile &&
        mount((dir + "/a/onto.png").c_str(), (dir + "/a/mount.png").c_str(), nullptr, MS_BIND, nullptr) != 0)
      finish(true, "no file can be bound here");
    Scene before = Snap(dir);
    int result[2];
    if (pipe(result) != 0) abort();
    pid_t writer = fork();
    if (writer == 0) {
      close(result[0]);
      long long said[4] = {-2, 0, 0, 0};
      if (c.as != asNobody || BecomeNobody()) {
        std::vector<Bytes> contents;
        std::vector<std::string> paths;
        for (size_t k = 0; k < c.paths.size(); k++) {
          contents.push_back(Content((int)k));
          paths.push_back(dir + "/" + c.paths[k]);
        }
        std::vector<FileContent> files;
        for (size_t k = 0; k < paths.size(); k++)
          files.push_back({paths[k].c_str(), contents[k].data(), contents[k].size()});
        writeFailAfterBytes = c.failAfter;
        int failed = WriteFilesTogether(files.data(), (int)files.size());
        int cause = errno;
        writeFailAfterBytes = -1;
        said[0] = failed;
        said[1] = cause;
        said[2] = geteuid();
        said[3] = getegid();
      }
      if (write(result[1], said, sizeof said) != (ssize_t)sizeof said) _exit(1);
      _exit(0);
    }
    close(result[1]);
    long long said[4] = {-2, 0, 0, 0};
    ssize_t got = read(result[0], said, sizeof said);
    close(result[0]);
    waitpid(writer, nullptr, 0);
    if (got != (ssize_t)sizeof said || said[0] == -2) finish(true, "cannot take the rights of nobody");
    for (long long v : said) PutInt(out, v);
    PutScene(out, before);
    PutScene(out, Snap(dir));
    finish(false, "");
  }
  close(fds[1]);
  TogetherSeen s;
  size_t at = 0;
  Bytes in = ChildSaid(fds[0], child, dir, "/shut", &s.skipped, &s.why, &at);
  if (s.skipped) return s;
  s.failed = (int)GetInt(in, &at);
  s.cause = (int)GetInt(in, &at);
  s.uid = GetInt(in, &at);
  s.gid = GetInt(in, &at);
  s.before = GetScene(in, &at);
  s.after = GetScene(in, &at);
  return s;
}

// The name a path leads to in the scene, its symbolic links followed.
std::string Followed(const Scene& scene, std::string path) {
  for (int hops = 0; hops < 40; hops++) {
    auto it = scene.find(path);
    if (it == scene.end() || it->second.type != S_IFLNK) break;
    std::string to(it->second.bytes.begin(), it->second.bytes.end());
    path = (std::filesystem::path(path).parent_path() / to).lexically_normal().string();
  }
  return path;
}

const std::vector<TogetherCase> togetherCases = {
    // Replaced (permission bits kept), new, through a link, and in place under both its names.
    {"AllWritten", asSelf, false, {"a/old.dat", "a/new.bmp", "b/link.c", "b/hard.map"}, -1, -1, 0},
    // Refused while staging: a read-only file, a missing folder, a folder, a full disk part-way.
    {"ReadOnlyFileSecond", asSelf, false, {"a/old.dat", "a/readonly.dat", "a/new.bmp", "b/hard.map"}, -1, 1,
     errReadOnlyFile},
    {"MissingFolderSecond", asSelf, false, {"a/old.dat", "a/none/new.c", "b/link.c"}, -1, 1, errNoFolder},
    {"FolderThird", asSelf, false, {"a/new.bmp", "b/link.c", "a/sub.png", "b/hard.map"}, -1, 2, errNotAFile},
    {"DiskFullWritingSecond", asSelf, false, {"a/old.dat", "a/new.bmp", "b/link.c"}, 15000, 1, ENOSPC},
    // Failing while placing, after others are placed: a file that is a mount point cannot be
    // exchanged (the file to be written in place, named before it, is not written yet); the file
    // written in place last finds the disk full.
    {"ExchangeRefusedLast", asBoundFile, false, {"a/old.dat", "b/hard.map", "a/new.bmp", "b/link.c", "a/mount.png"},
     -1, 4, EBUSY},
    {"InPlaceFindsTheDiskFullLast", asSmallDisk, false, {"a/old.dat", "b/hard.map", "a/new.bmp", "b/link.c"}, -1, 1,
     ENOSPC},
    // Another user writes a file of the scene's owner, in place (its owner kept), beside a new one.
    {"AnotherOwnersFileInPlace", asNobody, true, {"c/roots.dat", "c/mine.dat"}, -1, -1, 0},
    // A file the window would write in place because its folder takes no temporary file.
    {"FolderTakesNoTemporaryFile", asNobody, false, {"c/mine.dat", "shut/open.dat"}, -1, 1, EACCES},
};

void PrintTo(const TogetherCase& c, std::ostream* out) { *out << c.name; }

class FilesTogether : public testing::TestWithParam<TogetherCase> {};

TEST_P(FilesTogether, AllWrittenOrEveryFileAsItWas) {
  const TogetherCase& c = GetParam();
  if (c.rootOnly && geteuid() != 0) GTEST_SKIP() << "needs a file of another owner, which only root makes";
  TogetherSeen s = RunTogether(c);
  if (s.skipped) GTEST_SKIP() << s.why;
  EXPECT_EQ(Temporaries(s.after), 0) << "a temporary file was left behind";
  EXPECT_EQ(s.failed, c.failed);
  if (c.failed >= 0) {
    EXPECT_EQ(s.cause, c.cause) << strerror(s.cause > 0 ? s.cause : 0);
  }
  // What the scene must be: as it was, or with every file's new content where it leads, each
  // name of a file written in place showing it.
  Scene want = s.before;
  if (c.failed < 0) {
    for (size_t k = 0; k < c.paths.size(); k++) {
      std::string target = Followed(s.before, c.paths[k]);
      auto old = s.before.find(target);
      auto now = s.after.find(target);
      ASSERT_NE(now, s.after.end()) << target;
      if (old == s.before.end()) {
        want[target] = {S_IFREG, 0644, s.uid, s.gid, 1, now->second.dev, now->second.ino, Content((int)k), {}};
        continue;
      }
      for (auto& [name, e] : want)
        if (e.type == S_IFREG && e.dev == old->second.dev && e.ino == old->second.ino) e.bytes = Content((int)k);
      // A file alone under its name is replaced by another with its bits, owner and group.
      if (old->second.links == 1) want[target].ino = now->second.ino;
    }
  }
  EXPECT_EQ(Describe(s.after), Describe(want));
  EXPECT_TRUE(s.after == want);
}

INSTANTIATE_TEST_SUITE_P(Files, FilesTogether, testing::ValuesIn(togetherCases),
                         [](const testing::TestParamInfo<TogetherCase>& i) { return std::string(i.param.name); });

// ---- readers: never waiting for a pipe, never taking what is not a file ------------------------

// Unblocks a reader that waits in open() on a pipe, so that a reader that waits fails the test
// instead of hanging it: every two seconds until the reader is done, the pipe is opened for
// writing (which succeeds only while a reader waits on it) and closed again.
class PipeGuard {
 public:
  explicit PipeGuard(const std::string& fifo) : thread([this, fifo] {
    std::unique_lock<std::mutex> lock(mutex);
    while (!done.wait_for(lock, std::chrono::seconds(2), [this] { return finished; })) {
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        hadToUnblock = true;
        close(fd);
      }
    }
  }) {}
  // The reader has returned; true when it had to be woken from the pipe.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    done.notify_all();
    thread.join();
    return hadToUnblock;
  }

 private:
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::atomic<bool> hadToUnblock{false};
  std::thread thread;
};

struct Reader {
  const char* name;
  Report (*read)(const char* path);
};

const Reader readers[] = {
    {"sheet", [](const char* p) { return LoadBitmapFile(p, 1); }},
    {"toolstrip", [](const char* p) { return LoadBitmapFile(p, 0); }},
    {"PNG sheet", LoadPngFile},
    {"map", ReadMapFile},
};

struct NotAFile {
  const char* name;
  std::string (*make)(const std::string& dir);  // gives the path
};

const NotAFile notFiles[] = {
    {"pipe", [](const std::string& d) { mkfifo((d + "/in.bmp").c_str(), 0644); return d + "/in.bmp"; }},
    {"pipe through a link",
     [](const std::string& d) {
       mkfifo((d + "/p").c_str(), 0644);
       Link("p", d + "/in.bmp");
       return d + "/in.bmp";
     }},
    {"folder", [](const std::string& d) { mkdir((d + "/in.bmp").c_str(), 0755); return d + "/in.bmp"; }},
    {"device", [](const std::string&) { return std::string("/dev/null"); }},
};

TEST(ReaderPaths, WhatIsNotAFileIsRefusedAtOnceLeavingTheState) {
  for (const Reader& r : readers)
    for (const NotAFile& n : notFiles) {
      SCOPED_TRACE(std::string(r.name) + ", " + n.name);
      MakeOutputState();
      std::vector<uint32_t> sheet(ChrSheet, ChrSheet + 65536);
      Bytes map(map_data, map_data + sizeof map_data);
      std::string path = n.make(TempDir());
      PipeGuard guard(path);
      Report got = r.read(path.c_str());
      EXPECT_FALSE(guard.Finish()) << "the reader waited for a writer of the pipe";
      EXPECT_EQ(got.result, 0);
      EXPECT_STREQ(ReportMessage(got), "ファイルを開けません。\n原因：通常のファイルではありません。");
      EXPECT_TRUE(sheet == std::vector<uint32_t>(ChrSheet, ChrSheet + 65536));
      EXPECT_TRUE(map == Bytes(map_data, map_data + sizeof map_data));
    }
}

// ---- the window: start-up files, LOAD and drops that are pipes --------------------------------

TEST(ReaderPaths, StartupFilesThatArePipesGiveBlankPictures) {
  std::string dir = TempDir();
  mkfifo((dir + "/tool.tpt").c_str(), 0644);
  mkfifo((dir + "/data.bmp").c_str(), 0644);
  PipeGuard toolGuard(dir + "/tool.tpt"), dataGuard(dir + "/data.bmp");
  StartWindowIn(dir);
  EXPECT_FALSE(toolGuard.Finish());
  EXPECT_FALSE(dataGuard.Finish());
  ASSERT_EQ(HeadlessMessageBoxes().size(), 4u);  // each reader's reason, then the start-up notice
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "ファイルを開けません。\n原因：通常のファイルではありません。");
  EXPECT_NE(HeadlessMessageBoxes()[1].text.find("tool.tpt"), std::string::npos);
  EXPECT_EQ(HeadlessMessageBoxes()[2].text, "ファイルを開けません。\n原因：通常のファイルではありません。");
  EXPECT_NE(HeadlessMessageBoxes()[3].text.find("data.bmp"), std::string::npos);
  EXPECT_EQ(sheetWidth, 256);
  EXPECT_EQ(sheetHeight, 256);
}

TEST(ReaderPaths, PipeByLoadOrDropIsRefusedAndTheWindowGoesOn) {
  struct Way {
    const char* name;
    bool mapMode;
    bool drop;
  } ways[] = {{"LOAD sheet", false, false}, {"LOAD map", true, false}, {"drop", false, true}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    StartWindowIn(MakeStartupDir());
    if (way.mapMode) {
      HeadlessClick(34);  // MAP
      Dispatch();
    }
    std::vector<uint32_t> sheet(ChrSheet, ChrSheet + 65536);
    Bytes map(map_data, map_data + sizeof map_data);
    std::string fifo = TempDir() + "/pipe.bmp";
    mkfifo(fifo.c_str(), 0644);
    PipeGuard guard(fifo);
    HeadlessClearMessageBoxes();
    if (way.drop) {
      HeadlessDrop({fifo});
    } else {
      HeadlessQueueDialogAnswer(fifo);  // the second dialog of the retry is cancelled
      HeadlessClick(13);                // LOAD
    }
    Dispatch();
    EXPECT_FALSE(guard.Finish()) << "the window waited for a writer of the pipe";
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, "ファイルを開けません。\n原因：通常のファイルではありません。");
    EXPECT_TRUE(sheet == std::vector<uint32_t>(ChrSheet, ChrSheet + 65536));
    EXPECT_TRUE(map == Bytes(map_data, map_data + sizeof map_data));
  }
}

}  // namespace
