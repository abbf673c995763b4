// The working session: what was last loaded or saved, the title with the unsaved mark, the
// question before unsaved work is lost, and the recovery copies.
//
// The recovery folder is made private to the user (mode 0700) and used only when it is a folder
// of the user's own that no one else may write. It is opened once, and every file in it is reached
// through that descriptor without following a link. Each running editor has its own files there,
// named by an id made at its start: editor-ID.lock, which it holds locked for its whole run,
// editor-ID.bmp and editor-ID.map, the copies of its unsaved sheet and map, and editor-ID.info,
// the files they came from. An editor whose lock can be taken is no longer running; its copies
// are offered at the next start. The copies are built by the encoders of the user's files and
// written beside themselves (a new temporary file, flushed, renamed over the copy); a link, or
// anything but a regular file, where a copy or a lock would go is refused and left alone, and a
// file of the user's is never written or removed. The single set of files of the editors before
// each had its own (sheet.bmp, map.map, sheet-name, lock) is offered as one more editor's.
#include "app/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <mutex>
#include <vector>

#include "app/app.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/files.h"
#include "sheet/sheet.h"

std::string sheetFileName;
int32_t sheetFileForm = readFormNone;
std::string mapFileKept;
int32_t mapFileWhole = 0;
int32_t sheetRestored = 0;
int32_t mapRestored = 0;
std::string shownTitle;
int recoveryFolder = -1;
int recoveryLock = -1;
std::string recoveryId;
int32_t recoveryFailureTold = 0;

static const char* const appTitle = "ドッタリオ";

// ---- what was kept -----------------------------------------------------------------------------

static size_t SheetPixelCount() {
  if (!ChrSheet) return 0;
  size_t n = (size_t)sheetWidth * (size_t)sheetHeight;
  return n < 65536 ? n : 65536;
}

// The kept copies are the history's (KeepSheetState): at the start and after a load or save they
// are its recorded state itself, and a copy of their own is made only when that state moves on.
static void KeepSheet() {
  KeepSheetState();
  sheetRestored = 0;
}

static void KeepMap() {
  KeepMapState();
  mapRestored = 0;
}

static bool OwnRecovery();

void StartSession() {
  KeepSheet();
  KeepMap();
  OwnRecovery();
  if (hwndMain) SetTimer(hwndMain, recoveryTimerId, recoveryIntervalMs, nullptr);
  ShowTitle();
}

void NoteSheetKept(const char* path, int form) {
  KeepSheet();
  if (!path) return;
  sheetFileName = path;
  sheetFileForm = form;
}

void NoteMapKept(const char* path) {
  KeepMap();
  mapFileKept = path;
  // A longer file holds more than the map (its reader takes the first 16384 bytes): saving would
  // cut it, so it is saved through the dialog.
  struct stat st;
  mapFileWhole = stat(path, &st) == 0 && S_ISREG(st.st_mode) && (size_t)st.st_size == mapFileBytes;
}

int UnsavedChanges() {
  int changes = 0;
  size_t n = SheetPixelCount();
  if (sheetRestored || memcmp(KeptPalette(), Pal, sizeof Pal) != 0 || (n && memcmp(KeptSheetPixels(), ChrSheet, 4 * n) != 0))
    changes |= changeSheet;
  if (mapRestored || memcmp(KeptMapCells(), map_data, sizeof map_data) != 0) changes |= changeMap;
  return changes;
}

static std::string ShownBaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return ShownFileName(path.substr(slash == std::string::npos ? 0 : slash + 1));
}

void ShowTitle() {
  if (!hwndMain) return;
  std::string title = UnsavedChanges() ? "*" : "";
  if (!sheetFileName.empty()) title += ShownBaseName(sheetFileName) + " - ";
  title += appTitle;
  if (title == shownTitle) return;
  shownTitle = title;
  SetWindowText(hwndMain, title.c_str());
}

int SheetSavesInPlace() {
  if (sheetFileName.empty()) return 0;
  return sheetFileForm == (IsPngName(sheetFileName.c_str()) ? readFormPng16 : readFormBitmap16);
}

int MapSavesInPlace() { return !mapFileKept.empty() && mapFileWhole; }

// ---- the recovery folder and its files ---------------------------------------------------------

static const char* const editorPrefix = "editor-";
static const char* const editorExtensions[] = {"bmp", "map", "info", "lock"};  // by copySheet ..
static const char* const sharedNames[] = {"sheet.bmp", "map.map", "sheet-name", "lock"};
static const char* const tempSuffix = ".new";
const size_t sheetCopyMaxBytes = 1u << 20;  // a 16-colour copy is 32886 bytes
const size_t infoMaxBytes = 2 * pathBufSize + 64;

// Why the copies cannot be written, for the one message that says so: an errno, or one of these.
enum { causeNoFolderKnown = -100, causeFolderNotPrivate = -101, causeFolderLink = -102 };
static int recoveryCause = 0;

std::string RecoveryDir() {
  const char* state = getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/dottario";
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/dottario";
  return "";
}

// The name of one of the files of editor id; the id "" is the shared set of the older editors.
static std::string NameOf(const std::string& id, int what) {
  if (id.empty()) return sharedNames[what];
  return editorPrefix + id + "." + editorExtensions[what];
}

std::string RecoveryName(int what) { return recoveryId.empty() ? "" : NameOf(recoveryId, what); }

// The editor a name of the folder belongs to: "" for the shared set's names, ID for
// editor-ID.EXT; false for any other name (temporary files among them).
static bool EditorOfName(const char* name, std::string* id) {
  for (const char* shared : sharedNames)
    if (strcmp(name, shared) == 0) {
      id->clear();
      return true;
    }
  size_t prefix = strlen(editorPrefix);
  if (strncmp(name, editorPrefix, prefix) != 0) return false;
  const char* start = name + prefix;
  const char* dot = strchr(start, '.');
  if (!dot || dot == start) return false;
  for (const char* c = start; c < dot; c++)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || *c == '-')) return false;
  for (const char* extension : editorExtensions)
    if (strcmp(dot + 1, extension) == 0) {
      id->assign(start, dot);
      return true;
    }
  return false;
}

// The folder and its parents made private to the user where they are new, then the folder opened
// (not through a link) and taken only when it is the user's own and no one else may write it.
static int OpenRecoveryFolder() {
  std::string dir = RecoveryDir();
  if (dir.empty()) {
    recoveryCause = causeNoFolderKnown;
    return -1;
  }
  for (size_t at = 1; at <= dir.size(); at++) {
    if (at != dir.size() && dir[at] != '/') continue;
    if (mkdir(dir.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) {
      recoveryCause = errno;
      return -1;
    }
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int cause = errno;
    struct stat link;
    recoveryCause = lstat(dir.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? causeFolderLink : cause;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    close(fd);
    recoveryCause = causeFolderNotPrivate;
    return -1;
  }
  return fd;
}

// The folder's entry name, not followed: true when it is a regular file (its status in *st).
static bool RegularEntry(const std::string& name, struct stat* st) {
  return fstatat(recoveryFolder, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st->st_mode);
}

// A file of the folder that is also one of the user's files (a sheet saved there, say).
static bool UserFile(const struct stat& st) {
  const char* paths[] = {sheetFileName.c_str(), mapFileKept.c_str(), bmpFileName, mapFileName,
                         cFileName,             datFileName,         dropPath.c_str()};
  for (const char* path : paths) {
    struct stat user;
    if (path[0] && stat(path, &user) == 0 && user.st_dev == st.st_dev && user.st_ino == st.st_ino) return true;
  }
  return false;
}

// Removes a file of the folder: only a regular file, and never one of the user's.
static void RemoveEntry(const std::string& name) {
  struct stat st;
  if (RegularEntry(name, &st) && !UserFile(st)) unlinkat(recoveryFolder, name.c_str(), 0);
}

// True while fd is still the file the folder holds under name (not removed or replaced).
static bool StillNamed(int fd, const std::string& name) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && fstatat(recoveryFolder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// This editor's place in the folder: a lock file of a new id, made (never through a link) and
// locked before it counts as this editor's.
static bool OwnRecovery() {
  if (recoveryLock >= 0) return true;
  if (recoveryFolder < 0 && (recoveryFolder = OpenRecoveryFolder()) < 0) return false;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  for (unsigned attempt = 0; attempt < 16; attempt++) {
    char id[64];
    snprintf(id, sizeof id, "%ld-%llx-%lx", (long)getpid(), (unsigned long long)now.tv_sec,
             (unsigned long)now.tv_nsec + attempt);
    std::string name = NameOf(id, copyLock);
    int fd = openat(recoveryFolder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      recoveryCause = errno;
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, name)) {
      recoveryLock = fd;
      recoveryId = id;
      return true;
    }
    close(fd);
  }
  recoveryCause = EEXIST;
  return false;
}

// The lock of editor id when that editor is no longer running: its lock file opened (made when
// missing) not through a link, a regular file, locked without waiting, still under its name.
// The descriptor, or -1 when the editor runs or its lock is refused.
static int LockEditor(const std::string& id) {
  std::string name = NameOf(id, copyLock);
  int fd = openat(recoveryFolder, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillNamed(fd, name)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The files of editor id removed while its lock is held, the lock file last; the lock given up.
static void RemoveEditorFiles(const std::string& id, int lock) {
  for (int what : {copySheet, copyMap, copyInfo}) {
    RemoveEntry(NameOf(id, what));
    RemoveEntry(NameOf(id, what) + tempSuffix);
  }
  RemoveEntry(NameOf(id, copyLock));
  close(lock);
}

static bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= (size_t)n;
  }
  return true;
}

// Writes size bytes as name in the folder: a new temporary file beside it (created, never opened
// through a link), flushed and renamed over it. Refused: name is a link or anything but a regular
// file, or one of the user's files; the temporary name is held by anything but a regular file.
// 1 done; 0 failed (errno says why), name as it was.
static int WriteEntry(const std::string& name, const void* data, size_t size) {
  struct stat st;
  if (fstatat(recoveryFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode) || UserFile(st)) {
      errno = S_ISLNK(st.st_mode) ? ELOOP : EEXIST;
      return 0;
    }
  } else if (errno != ENOENT) {
    return 0;
  }
  std::string temp = name + tempSuffix;
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(recoveryFolder, temp.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST) {
    // A temporary file left by an end part-way through a write goes; anything else stays.
    struct stat left;
    if (!RegularEntry(temp, &left)) {
      errno = ELOOP;
      return 0;
    }
    unlinkat(recoveryFolder, temp.c_str(), 0);
    fd = openat(recoveryFolder, temp.c_str(), flags, 0600);
  }
  if (fd < 0) return 0;
  bool ok = WriteAll(fd, (const uint8_t*)data, size) && fsync(fd) == 0;
  int cause = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  if (ok && renameat(recoveryFolder, temp.c_str(), recoveryFolder, name.c_str()) == 0) {
    fsync(recoveryFolder);  // the new name itself kept through a crash of the system
    return 1;
  }
  if (ok) cause = errno;
  unlinkat(recoveryFolder, temp.c_str(), 0);
  errno = cause;
  return 0;
}

// Reads name from the folder into out: not through a link, only a regular file of at most
// maxSize bytes, opened without waiting. 1 done, 0 not (errno says why).
static int ReadEntry(const std::string& name, size_t maxSize, std::vector<uint8_t>* out) {
  int fd = openat(recoveryFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (size_t)st.st_size > maxSize) {
    close(fd);
    errno = EINVAL;
    return 0;
  }
  out->assign((size_t)st.st_size, 0);
  size_t got = 0;
  while (got < out->size()) {
    ssize_t n = read(fd, out->data() + got, out->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int cause = errno;
      close(fd);
      errno = cause;
      return 0;
    }
    if (n == 0) break;
    got += (size_t)n;
  }
  close(fd);
  out->resize(got);
  return 1;
}

// ---- this editor's copies ----------------------------------------------------------------------

// What the copies need to become the user's work again, in this editor's .info: the version, the
// sheet file's form, its path, whether the map's file held the map alone, its path; each field
// ended by a NUL (no path holds one).
static std::string InfoText() {
  std::string text;
  for (const std::string& field : {std::string("1"), std::to_string(sheetFileForm), sheetFileName,
                                   std::to_string(mapFileWhole), mapFileKept}) {
    text += field;
    text.push_back('\0');
  }
  return text;
}

// The told-once message: the copies cannot be written, and why.
static int RecoveryFailed(int tell, int cause) {
  if (!tell || recoveryFailureTold) return 0;
  recoveryFailureTold = 1;
  std::string why;
  switch (cause) {
    case causeNoFolderKnown: why = "HOME も XDG_STATE_HOME も設定されていません"; break;
    case causeFolderNotPrivate: why = "フォルダが自分のものでないか、ほかのユーザーも書き込めます"; break;
    case causeFolderLink: why = "フォルダがシンボリックリンクです"; break;
    default: why = ReportCause(Refused(faultWrite, cause)); break;
  }
  std::string dir = RecoveryDir();
  std::string text = "復元用のコピーを書き込めません。異常終了すると、保存していない変更は戻せません。";
  if (!dir.empty()) text += "\nフォルダ：" + ShownFileName(dir);
  if (!why.empty()) text += "\n原因：" + why;
  MessageBox(hwndMain, text.c_str(), "エラー", MB_OK);
  return 0;
}

void RemoveRecovery() {
  if (recoveryLock < 0) return;
  for (int what : {copySheet, copyMap, copyInfo}) RemoveEntry(RecoveryName(what));
}

void TidyRecovery() {
  if (recoveryLock < 0) return;
  int changes = UnsavedChanges();
  if (!(changes & changeSheet)) RemoveEntry(RecoveryName(copySheet));
  if (!(changes & changeMap)) RemoveEntry(RecoveryName(copyMap));
  if (!changes) RemoveEntry(RecoveryName(copyInfo));
}

// Held while the copies are written, so that the copies of a session ending while the loop is
// busy are not written over those of the loop's own timer or end.
static std::timed_mutex recoveryWriting;

static int WriteCopies(int tell);

int WriteRecovery(int tell) {
  std::lock_guard<std::timed_mutex> writing(recoveryWriting);
  return WriteCopies(tell);
}

int WriteRecoveryFromElsewhere() {
  // A write of the loop's own that is under way finishes first; one that takes longer than the
  // end of a session may wait for is left to itself.
  if (!recoveryWriting.try_lock_for(std::chrono::milliseconds(400))) return 0;
  int written = WriteCopies(0);
  recoveryWriting.unlock();
  return written;
}

static int WriteCopies(int tell) {
  int changes = UnsavedChanges();
  if (!changes) {
    RemoveRecovery();
    return 1;
  }
  if (!OwnRecovery()) return RecoveryFailed(tell, recoveryCause);
  // A copy that cannot be written is tried again at the next interval; the user hears of it once.
  bool failed = false;
  int cause = 0;
  std::string info = InfoText();
  if (!WriteEntry(RecoveryName(copyInfo), info.data(), info.size())) {
    failed = true;
    cause = errno;
  }
  if ((changes & changeSheet) && chrSheetBlock) {
    uint8_t* file = nullptr;
    size_t size = 0;
    errno = 0;
    if (EncodeBitmap16(chrSheetBlock, &file, &size).result != 1 || !WriteEntry(RecoveryName(copySheet), file, size)) {
      cause = failed ? cause : errno;
      failed = true;
    }
    free(file);
  }
  if (changes & changeMap) {
    static uint8_t block[mapFileBytes];
    EncodeMapFile(block);
    if (!WriteEntry(RecoveryName(copyMap), block, sizeof block)) {
      cause = failed ? cause : errno;
      failed = true;
    }
  }
  TidyRecovery();
  return failed ? RecoveryFailed(tell, cause) : 1;
}

void CloseRecovery() {
  if (recoveryLock >= 0) {
    struct stat st;
    if (!RegularEntry(RecoveryName(copySheet), &st) && !RegularEntry(RecoveryName(copyMap), &st)) {
      RemoveEntry(RecoveryName(copyInfo));
      RemoveEntry(RecoveryName(copyLock));
    }
    close(recoveryLock);
  }
  if (recoveryFolder >= 0) close(recoveryFolder);
  recoveryLock = recoveryFolder = -1;
}

// ---- the copies of editors no longer running ---------------------------------------------------

// One editor's files as found in the folder.
struct CopySet {
  std::string id;
  bool sheet = false, map = false;  // the copies there, regular files
  time_t when = 0;                  // the newest copy's time
};

// What an editor's .info says; a missing or damaged one names no file, of no known form.
struct CopyInfo {
  std::string sheetPath, mapPath;
  int sheetForm = readFormOther;
  int mapWhole = 0;
};

static void StatCopies(CopySet* set) {
  struct stat st;
  set->sheet = RegularEntry(NameOf(set->id, copySheet), &st);
  if (set->sheet) set->when = st.st_mtime;
  set->map = RegularEntry(NameOf(set->id, copyMap), &st);
  if (set->map && st.st_mtime > set->when) set->when = st.st_mtime;
}

// Every other editor that has a file in the folder, its copies' newest first.
static std::vector<CopySet> OtherEditors() {
  std::vector<CopySet> sets;
  int fd = dup(recoveryFolder);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) close(fd);
    return sets;
  }
  while (dirent* entry = readdir(dir)) {
    CopySet set;
    if (!EditorOfName(entry->d_name, &set.id) || set.id == recoveryId) continue;
    bool known = false;
    for (const CopySet& other : sets) known = known || other.id == set.id;
    if (known) continue;
    StatCopies(&set);
    // Kept in order, newest first, as it is put in.
    size_t at = sets.size();
    while (at > 0 && sets[at - 1].when < set.when) at--;
    sets.insert(sets.begin() + (long)at, set);
  }
  closedir(dir);
  return sets;
}

static bool TakeNumber(const std::string& field, int low, int high, int* out) {
  if (field.empty() || field.size() > 3 || field.find_first_not_of("0123456789") != std::string::npos) return false;
  int n = atoi(field.c_str());
  if (n < low || n > high) return false;
  *out = n;
  return true;
}

// The .info of editor id; the shared set's sheet-name holds the sheet's path alone.
static CopyInfo ReadInfo(const std::string& id) {
  CopyInfo info;
  std::vector<uint8_t> data;
  if (!ReadEntry(NameOf(id, copyInfo), infoMaxBytes, &data)) return info;
  std::string text(data.begin(), data.end());
  if (id.empty()) {
    if (text.size() < (size_t)pathBufSize && text.find('\0') == std::string::npos) info.sheetPath = text;
    return info;
  }
  std::vector<std::string> fields;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\0', at);
    if (end == std::string::npos) return info;  // cut short
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  CopyInfo read;
  if (fields.size() != 5 || fields[0] != "1" || !TakeNumber(fields[1], readFormNone, readFormOther, &read.sheetForm) ||
      !TakeNumber(fields[3], 0, 1, &read.mapWhole) || fields[2].size() >= (size_t)pathBufSize ||
      fields[4].size() >= (size_t)pathBufSize)
    return info;
  read.sheetPath = fields[2];
  read.mapPath = fields[4];
  return read;
}

// "前回保存されなかった変更があります（hero.bmp、12月25日 14:03）。復元しますか？": the file the
// window's title named, and when the copy was written (with its year when that is not this one).
static std::string OfferText(const CopyInfo& info, time_t when) {
  std::string name = info.sheetPath.empty() ? "名前のないシート" : ShownBaseName(info.sheetPath);
  time_t now = time(nullptr);
  struct tm copy = {}, today = {};
  localtime_r(&when, &copy);
  localtime_r(&now, &today);
  char at[64];
  if (copy.tm_year != today.tm_year)
    snprintf(at, sizeof at, "%d年%d月%d日 %02d:%02d", copy.tm_year + 1900, copy.tm_mon + 1, copy.tm_mday,
             copy.tm_hour, copy.tm_min);
  else
    snprintf(at, sizeof at, "%d月%d日 %02d:%02d", copy.tm_mon + 1, copy.tm_mday, copy.tm_hour, copy.tm_min);
  return "前回保存されなかった変更があります（" + name + "、" + at + "）。復元しますか？";
}

// A remembered path back into a dialog's path buffer, when it fits.
static void IntoPathBuffer(char* buffer, const std::string& path) {
  if (!path.empty() && path.size() < (size_t)pathBufSize) memcpy(buffer, path.c_str(), path.size() + 1);
}

// The copies of editor id taken as this editor's unsaved work, under the files they came from.
// true when every copy there was read.
static bool RestoreCopies(const CopySet& set, const CopyInfo& info) {
  bool all = true;
  if (set.sheet) {
    std::vector<uint8_t> data;
    Report r = ReadEntry(NameOf(set.id, copySheet), sheetCopyMaxBytes, &data)
                   ? LoadBitmapBytes(data.data(), data.size(), 1)
                   : Refused(faultOpen, errno);
    ShowReport(r);
    if (r.result == 1) {
      SelectAfterSheetRead();
      sheetRestored = 1;
      sheetFileName = info.sheetPath;
      sheetFileForm = info.sheetForm;
      IntoPathBuffer(bmpFileName, info.sheetPath);
    } else {
      all = false;
    }
  }
  if (set.map) {
    std::vector<uint8_t> data;
    bool got = ReadEntry(NameOf(set.id, copyMap), mapFileBytes, &data);
    Report r = !got ? Refused(errno == EINVAL ? faultMapTooLarge : faultOpen, errno)
                    : ReadMapBytes(data.data(), data.size());
    ShowReport(r);
    if (r.result == 1) {
      mapRestored = 1;
      mapFileKept = info.mapPath;
      mapFileWhole = info.mapWhole;
      IntoPathBuffer(mapFileName, info.mapPath);
    } else {
      all = false;
    }
  }
  return all;
}

void OfferRecovery() {
  if (recoveryLock < 0) return;
  bool restored = false;
  for (CopySet set : OtherEditors()) {
    int lock = LockEditor(set.id);
    if (lock < 0) continue;  // still running, or its lock refused
    StatCopies(&set);
    if (!set.sheet && !set.map) {
      RemoveEditorFiles(set.id, lock);  // a lock or a .info alone: nothing to offer
      continue;
    }
    if (restored) {
      close(lock);
      continue;
    }
    CopyInfo info = ReadInfo(set.id);
    std::string text = OfferText(info, set.when);
    int answer = MessageBoxChoice(hwndMain, text.c_str(), askTitle, "復元", "破棄", "後で", MB_DEFBUTTON1);
    if (answer == IDNO) {
      RemoveEditorFiles(set.id, lock);
      continue;
    }
    if (answer != IDYES) {
      close(lock);  // 後で: this one and every later one wait for the next start
      break;
    }
    restored = true;
    // The old copies go only once this editor's own hold the same work.
    if (RestoreCopies(set, info) && WriteRecovery(0))
      RemoveEditorFiles(set.id, lock);
    else
      close(lock);
  }
  if (restored) {
    RecordReadStep(stepRestore);
    Refresh(refreshMagnifier | refreshPaint);
  }
  ShowTitle();
}

void ResetSessionState() {
  sheetFileName.clear();
  sheetFileForm = readFormNone;
  mapFileKept.clear();
  mapFileWhole = 0;
  sheetRestored = mapRestored = 0;
  shownTitle.clear();
  if (recoveryLock >= 0) close(recoveryLock);
  if (recoveryFolder >= 0) close(recoveryFolder);
  recoveryLock = recoveryFolder = -1;
  recoveryId.clear();
  recoveryFailureTold = 0;
  recoveryCause = 0;
}
