// The working session: what was last loaded or saved, the title with the unsaved mark, the
// question before closing, and the recovery copies. The copies are written by the same writers
// as the user's files (atomic, beside themselves), only into the recovery folder and never over a
// file the user named.
#include "app/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/files.h"
#include "sheet/sheet.h"

std::string sheetFileName;
uint32_t keptSheet[65536];
uint32_t keptPal[16];
uint8_t keptMap[16384];
int32_t sheetRestored = 0;
int32_t mapRestored = 0;
std::string shownTitle;
int recoveryLock = -1;

static const char* const appTitle = "ドッタリオ";
static const char* const askTitle = "確認";
static const char* const sheetCopyName = "/sheet.bmp";
static const char* const mapCopyName = "/map.map";
static const char* const nameCopyName = "/sheet-name";
static const char* const lockName = "/lock";

static bool MakeRecoveryDir(const std::string& dir);

// The recovery folder belongs to one running editor at a time: the first holds a lock on it for
// its whole run; a second one neither offers, writes nor removes copies there.
static bool OwnRecovery() {
  if (recoveryLock >= 0) return true;
  std::string dir = RecoveryDir();
  if (dir.empty() || !MakeRecoveryDir(dir)) return false;
  int fd = open((dir + lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  recoveryLock = fd;
  return true;
}

// ---- what was kept -----------------------------------------------------------------------------

static size_t SheetPixelCount() {
  if (!ChrSheet) return 0;
  size_t n = (size_t)sheetWidth * (size_t)sheetHeight;
  return n < 65536 ? n : 65536;
}

static void KeepSheet() {
  memset(keptSheet, 0, sizeof keptSheet);
  if (size_t n = SheetPixelCount()) memcpy(keptSheet, ChrSheet, 4 * n);
  memcpy(keptPal, Pal, sizeof keptPal);
  sheetRestored = 0;
}

static void KeepMap() {
  memcpy(keptMap, map_data, sizeof keptMap);
  mapRestored = 0;
}

void StartSession() {
  KeepSheet();
  KeepMap();
  OwnRecovery();
  if (hwndMain) SetTimer(hwndMain, recoveryTimerId, recoveryIntervalMs, nullptr);
  ShowTitle();
}

void NoteSheetKept(const char* path) {
  KeepSheet();
  if (path) sheetFileName = path;
}

void NoteMapKept() { KeepMap(); }

int UnsavedChanges() {
  int changes = 0;
  size_t n = SheetPixelCount();
  if (sheetRestored || memcmp(keptPal, Pal, sizeof keptPal) != 0 || (n && memcmp(keptSheet, ChrSheet, 4 * n) != 0))
    changes |= changeSheet;
  if (mapRestored || memcmp(keptMap, map_data, sizeof keptMap) != 0) changes |= changeMap;
  return changes;
}

void ShowTitle() {
  if (!hwndMain) return;
  std::string title = UnsavedChanges() ? "*" : "";
  if (!sheetFileName.empty()) {
    size_t slash = sheetFileName.rfind('/');
    title += ShownFileName(sheetFileName.substr(slash == std::string::npos ? 0 : slash + 1)) + " - ";
  }
  title += appTitle;
  if (title == shownTitle) return;
  shownTitle = title;
  SetWindowText(hwndMain, title.c_str());
}

int ConfirmClose() {
  int changes = UnsavedChanges();
  if (!changes) return 1;
  std::string parts = changes == (changeSheet | changeMap) ? "シート／マップ"
                      : changes == changeSheet             ? "シート"
                                                           : "マップ";
  std::string text = "保存していない変更があります（" + parts + "）。終了しますか？";
  return MessageBoxButtons(hwndMain, text.c_str(), askTitle, "終了", "キャンセル", MB_DEFBUTTON2) == IDOK;
}

// ---- recovery copies ---------------------------------------------------------------------------

std::string RecoveryDir() {
  const char* state = getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/dottario";
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/dottario";
  return "";
}

// The recovery folder and its parents, made private to the user where they are new.
static bool MakeRecoveryDir(const std::string& dir) {
  for (size_t at = 1; at <= dir.size(); at++) {
    if (at != dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool SameFile(const std::string& a, const char* b) {
  struct stat sa, sb;
  return b && b[0] && stat(a.c_str(), &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A path in the recovery folder that is also one of the user's files (a sheet saved there, say)
// is never written or removed by the recovery.
static bool UserFile(const std::string& path) {
  return SameFile(path, sheetFileName.c_str()) || SameFile(path, bmpFileName) || SameFile(path, mapFileName) ||
         SameFile(path, cFileName) || SameFile(path, datFileName) || SameFile(path, dropPath.c_str());
}

static void RemoveCopy(const std::string& path) {
  if (!UserFile(path)) unlink(path.c_str());
}

void RemoveRecovery() {
  std::string dir = RecoveryDir();
  if (dir.empty() || recoveryLock < 0) return;
  for (const char* name : {sheetCopyName, mapCopyName, nameCopyName}) RemoveCopy(dir + name);
}

void TidyRecovery() {
  std::string dir = RecoveryDir();
  if (dir.empty() || recoveryLock < 0) return;
  int changes = UnsavedChanges();
  if (!(changes & changeSheet)) {
    RemoveCopy(dir + sheetCopyName);
    RemoveCopy(dir + nameCopyName);
  }
  if (!(changes & changeMap)) RemoveCopy(dir + mapCopyName);
}

void WriteRecovery() {
  int changes = UnsavedChanges();
  std::string dir = RecoveryDir();
  if (recoveryLock < 0) return;
  if (dir.empty() || !changes || !MakeRecoveryDir(dir)) {
    if (!changes) RemoveRecovery();
    return;
  }
  // Failures stay silent: a copy that cannot be written is tried again at the next interval, and
  // a message every thirty seconds would stop the user's work.
  std::string sheetCopy = dir + sheetCopyName, mapCopy = dir + mapCopyName, nameCopy = dir + nameCopyName;
  if ((changes & changeSheet) && chrSheetBlock && !UserFile(sheetCopy)) {
    SaveBitmap16(sheetCopy.c_str(), chrSheetBlock);
    if (!UserFile(nameCopy)) {
      if (sheetFileName.empty())
        RemoveCopy(nameCopy);
      else
        WriteOutput(nameCopy.c_str(), sheetFileName.data(), sheetFileName.size(), faultWrite);
    }
  }
  if ((changes & changeMap) && !UserFile(mapCopy)) WriteMapFile(mapCopy.c_str());
  TidyRecovery();
}

void OfferRecovery() {
  std::string dir = RecoveryDir();
  if (dir.empty() || recoveryLock < 0) return;
  std::string sheetCopy = dir + sheetCopyName, mapCopy = dir + mapCopyName, nameCopy = dir + nameCopyName;
  bool haveSheet = access(sheetCopy.c_str(), F_OK) == 0, haveMap = access(mapCopy.c_str(), F_OK) == 0;
  if (!haveSheet && !haveMap) return;
  if (MessageBoxButtons(hwndMain, "前回保存されなかった変更があります。復元しますか？", askTitle, "はい", "いいえ",
                        MB_DEFBUTTON1) != IDOK) {
    RemoveRecovery();
    return;
  }
  if (haveSheet) {
    Report r = LoadBitmapFile(sheetCopy.c_str(), 1);
    ShowReport(r);
    if (r.result == 1) {
      SelectAfterSheetRead();
      sheetRestored = 1;
      uint8_t* name = nullptr;
      size_t size = 0;
      if (ReadFileBlock(nameCopy.c_str(), pathBufSize - 1, &name, &size) == 1) {
        sheetFileName.assign((const char*)name, size);
        memcpy(bmpFileName, name, size);
        bmpFileName[size] = 0;
      }
      free(name);
    }
  }
  if (haveMap) {
    Report r = ReadMapFile(mapCopy.c_str());
    ShowReport(r);
    if (r.result == 1) mapRestored = 1;
  }
  RecordReadStep(stepRestore);
  Refresh(refreshMagnifier | refreshPaint);
  ShowTitle();
}

void ResetSessionState() {
  sheetFileName.clear();
  memset(keptSheet, 0, sizeof keptSheet);
  memset(keptPal, 0, sizeof keptPal);
  memset(keptMap, 0, sizeof keptMap);
  sheetRestored = mapRestored = 0;
  shownTitle.clear();
  if (recoveryLock >= 0) close(recoveryLock);
  recoveryLock = -1;
}
