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
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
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

struct FileSeen {
  bool exists = false, isLink = false;
  Bytes bytes;
  unsigned mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t links = 0;
};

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
  return f;
}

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
void PutFile(Bytes& out, const FileSeen& f) {
  for (long long v : {(long long)f.exists, (long long)f.isLink, (long long)f.mode, (long long)f.uid,
                      (long long)f.gid, (long long)f.links, (long long)f.bytes.size()})
    PutInt(out, v);
  out.insert(out.end(), f.bytes.begin(), f.bytes.end());
}
FileSeen GetFile(const Bytes& in, size_t* at) {
  FileSeen f;
  f.exists = GetInt(in, at);
  f.isLink = GetInt(in, at);
  f.mode = (unsigned)GetInt(in, at);
  f.uid = (uid_t)GetInt(in, at);
  f.gid = (gid_t)GetInt(in, at);
  f.links = (nlink_t)GetInt(in, at);
  size_t n = (size_t)GetInt(in, at);
  f.bytes.assign(in.begin() + (long)*at, in.begin() + (long)(*at + n));
  *at += n;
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

// Runs one writer on one case in a child process and reports what it saw.
Seen RunCase(const PathCase& c, const Writer& w) {
  std::string dir = FolderEveryoneReaches();
  int fds[2];
  if (pipe(fds) != 0) abort();
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    Bytes out;
    auto finish = [&](bool skipped, const std::string& why) {
      out.insert(out.begin(), (uint8_t)skipped);
      Bytes whyBytes(why.begin(), why.end());
      whyBytes.push_back(0);
      out.insert(out.begin() + 1, whyBytes.begin(), whyBytes.end());
      size_t done = 0;
      while (done < out.size()) {
        ssize_t n = write(fds[1], out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
      }
      _exit(0);
    };
    if (c.as == asReadOnlyMount || c.as == asSmallDisk || c.as == asBoundFile) {
      if (!EnterOwnMounts()) finish(true, "no mount namespace can be made here");
      if (c.as == asSmallDisk && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k,mode=0755") != 0)
        finish(true, "no tmpfs can be mounted here");
    }
    c.setup(dir);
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
  Bytes in;
  uint8_t buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) in.insert(in.end(), buf, buf + n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The child has said all it saw: its folder goes (the cases may have taken its write bits).
  std::error_code ec;
  std::filesystem::permissions(dir, std::filesystem::perms::all, ec);
  std::filesystem::remove_all(dir, ec);
  Seen s;
  if (in.empty()) {
    s.skipped = true;
    s.why = "the child said nothing";
    return s;
  }
  s.skipped = in[0];
  size_t at = 1;
  while (at < in.size() && in[at]) s.why += (char)in[at++];
  at++;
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
    {"FullFilesystemInPlace", asSmallDisk, false,
     [](const std::string& d) {
       WriteBytes(d + "/real.out", Bytes(100, 0x5A));
       if (link((d + "/real.out").c_str(), (d + "/name.out").c_str()) != 0) abort();
     },
     "name.out", "real.out", -1, "ディスクの空き容量が足りません。"},
};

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
