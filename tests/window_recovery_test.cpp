// The recovery copies through the headless backend: a private folder, made 0700 and refused when
// others may write it; each editor's own files beside those of others; the copies of editors no
// longer running offered newest first, each naming its sheet's file and the time of its copy,
// with 復元, 破棄 and 後で (only 破棄 deletes); links planted in the folder refused and left
// alone; the user told once when copies cannot be written; a restored sheet saved as its own
// file was.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/session.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

std::string Title() { return HeadlessTextOf(HeadlessMainWindow()); }

void Tick() {
  HeadlessAdvanceClock(30000);
  Dispatch();
}

// A sheet pixel in a colour it did not have.
void ChangeSheet(int x, int y) { SheetPixel(x, y) = SheetPixel(x, y) == Pal[3] ? Pal[4] : Pal[3]; }

// The program ends without a word (a crash, SIGKILL): its descriptors go, its files stay.
void Crash() { ResetEditorState(); }

// Midday on day of month of this year (UTC), or of last year.
time_t Day(int month, int day, int hour, int minute, bool lastYear = false) {
  time_t now = time(nullptr);
  struct tm t = {};
  gmtime_r(&now, &t);
  t.tm_year -= lastYear ? 1 : 0;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = 30;
  return timegm(&t);
}

void SetTime(const std::string& path, time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// An editor that drew and then crashed: the sheet saved first as file (when given), one pixel
// changed (and a tile placed, when map), its copies written at the interval and dated when.
// Returns its id.
std::string CrashedEditor(const StateHome& state, const std::string& file, int x, bool map, time_t when) {
  StartWindow();
  if (!file.empty()) {
    HeadlessQueueDialogAnswer(file);
    HeadlessClick(idSave);
    Dispatch();
  }
  ChangeSheet(x, 0);
  if (map) MapCell(4, 4) = 12;
  Tick();
  std::string id = recoveryId;
  EXPECT_TRUE(FileExists(state.Own(copySheet)));
  SetTime(state.Own(copySheet), when);
  if (map) SetTime(state.Own(copyMap), when);
  Crash();
  return id;
}

std::string Offer(const char* name, const char* at) {
  return std::string("前回保存されなかった変更があります（") + name + "、" + at + "）。復元しますか？";
}

}  // namespace

TEST(WindowRecovery, TheFolderIsPrivateAndEachEditorHasItsOwnLockedFiles) {
  StateHome state;
  StartWindow();
  struct stat st;
  ASSERT_EQ(stat(state.recovery.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Only this editor's lock, held: another process cannot take it.
  ASSERT_FALSE(recoveryId.empty());
  EXPECT_EQ(state.Names(), std::vector<std::string>{RecoveryName(copyLock)});
  EXPECT_EQ(RecoveryName(copyLock), "editor-" + recoveryId + ".lock");
  pid_t child = fork();
  if (child == 0) {
    int fd = open(state.Own(copyLock).c_str(), O_RDONLY);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0) << "the lock is held";
  ChangeSheet(0, 0);
  MapCell(1, 1) = 3;
  Tick();
  std::vector<std::string> own = {RecoveryName(copySheet), RecoveryName(copyInfo), RecoveryName(copyLock),
                                  RecoveryName(copyMap)};
  std::sort(own.begin(), own.end());
  EXPECT_EQ(state.Names(), own);
  for (int what : {copySheet, copyMap, copyInfo}) {
    ASSERT_EQ(stat(state.Own(what).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << RecoveryName(what);
  }
  ResetEditorState();
}

TEST(WindowRecovery, TwoEditorsGoneAtOnceAreOfferedNewestFirstAndOnlyDiscardDeletes) {
  StateHome state;
  std::string dir = TempDir();
  std::string hero = CrashedEditor(state, dir + "/hero.bmp", 1, false, Day(12, 25, 14, 3));
  std::string unnamed = CrashedEditor(state, "", 2, true, Day(12, 24, 9, 5));
  uint32_t heroPixel, unnamedPixel;

  // Escape on the first question keeps both sets for the next start, and asks nothing more.
  StartWindow();
  HeadlessQueueQuestionChoice(-1);
  OfferRecovery();
  Dispatch();
  ASSERT_EQ(HeadlessQuestions().size(), 1u);
  EXPECT_EQ(HeadlessQuestions()[0].text, Offer("hero.bmp", "12月25日 14:03"));
  EXPECT_EQ(HeadlessQuestions()[0].okLabel, "復元");
  EXPECT_EQ(HeadlessQuestions()[0].middleLabel, "破棄");
  EXPECT_EQ(HeadlessQuestions()[0].cancelLabel, "後で");
  EXPECT_EQ(UnsavedChanges(), 0);
  heroPixel = SheetPixel(1, 0);
  unnamedPixel = SheetPixel(2, 0);
  for (const std::string& id : {hero, unnamed})
    EXPECT_TRUE(FileExists(state.In("editor-" + id + ".bmp"))) << id;
  EXPECT_TRUE(FileExists(state.In("editor-" + unnamed + ".map")));
  Crash();

  // 破棄 deletes the newest; the next is asked at once: 復元 takes its sheet and map.
  StartWindow();
  HeadlessQueueQuestionChoice(1);
  HeadlessQueueQuestionChoice(0);
  OfferRecovery();
  Dispatch();
  ASSERT_EQ(HeadlessQuestions().size(), 2u);
  EXPECT_EQ(HeadlessQuestions()[1].text, Offer("名前のないシート", "12月24日 09:05"));
  EXPECT_FALSE(FileExists(state.In("editor-" + hero + ".bmp")));
  EXPECT_FALSE(FileExists(state.In("editor-" + hero + ".info")));
  EXPECT_FALSE(FileExists(state.In("editor-" + hero + ".lock")));
  EXPECT_NE(SheetPixel(2, 0), unnamedPixel) << "the unnamed editor's pixel is back";
  EXPECT_EQ(SheetPixel(1, 0), heroPixel) << "the discarded one's is not";
  EXPECT_EQ(MapCell(4, 4), 12);
  EXPECT_EQ(Title(), "*ドッタリオ");
  // Its copies are this editor's own now, and nothing else is left.
  std::vector<std::string> own = {RecoveryName(copySheet), RecoveryName(copyInfo), RecoveryName(copyLock),
                                  RecoveryName(copyMap)};
  std::sort(own.begin(), own.end());
  EXPECT_EQ(state.Names(), own);
  ResetEditorState();
}

// One set is restored in a start; another waits for the next, and a lone lock of a crashed
// editor is tidied away. A copy of another year names its year.
TEST(WindowRecovery, AfterARestoreTheOthersWaitForTheNextStart) {
  StateHome state;
  std::string dir = TempDir();
  std::string older = CrashedEditor(state, dir + "/old.bmp", 1, false, Day(3, 1, 8, 0, true));
  std::string newer = CrashedEditor(state, dir + "/new.bmp", 2, false, Day(3, 2, 8, 0));
  WriteBytes(state.In("editor-9-9-9.lock"), {});
  StartWindow();
  HeadlessQueueQuestionChoice(0);
  OfferRecovery();
  ASSERT_EQ(HeadlessQuestions().size(), 1u);
  EXPECT_EQ(HeadlessQuestions()[0].text, Offer("new.bmp", "3月2日 08:00"));
  EXPECT_EQ(Title(), "*new.bmp - ドッタリオ");
  EXPECT_TRUE(FileExists(state.In("editor-" + older + ".bmp")));
  EXPECT_FALSE(FileExists(state.In("editor-9-9-9.lock")));
  Crash();
  // The next start offers the older one, and this editor's restored work.
  StartWindow();
  HeadlessQueueQuestionChoice(-1);
  OfferRecovery();
  ASSERT_EQ(HeadlessQuestions().size(), 1u);
  EXPECT_EQ(HeadlessQuestions()[0].text.rfind("前回保存されなかった変更があります（new.bmp、", 0), 0u)
      << "the restored work, copied just now, first: " << HeadlessQuestions()[0].text;
  Crash();
  StartWindow();
  HeadlessQueueQuestionChoice(1);
  HeadlessQueueQuestionChoice(-1);
  OfferRecovery();
  ASSERT_EQ(HeadlessQuestions().size(), 2u);
  char year[64];
  time_t then = Day(3, 1, 8, 0, true);
  struct tm t;
  gmtime_r(&then, &t);
  snprintf(year, sizeof year, "%d年3月1日 08:00", t.tm_year + 1900);
  EXPECT_EQ(HeadlessQuestions()[1].text, Offer("old.bmp", year));
  ResetEditorState();
}

// Escape, closing the question and the session's end while it is shown keep every copy.
TEST(WindowRecovery, EscapeAndTheSessionsEndKeepTheCopies) {
  StateHome state;
  std::string id = CrashedEditor(state, "", 1, true, Day(1, 2, 3, 4));
  std::vector<std::string> before = state.Names();
  for (bool ending : {false, true}) {
    SCOPED_TRACE(ending ? "the session ends" : "Escape");
    StartWindow();
    HeadlessQueueQuestionChoice(-1);  // a dialog closed by the end answers as Escape does
    if (ending) HeadlessEndSession();
    OfferRecovery();
    EXPECT_EQ(HeadlessQuestions().size(), 1u);
    EXPECT_EQ(HeadlessRunUntilIdle(), !ending);
    if (!ending) {
      HeadlessClose();
      EXPECT_FALSE(HeadlessRunUntilIdle()) << "nothing unsaved: no question at the close";
    }
    EXPECT_EQ(state.Names(), before) << "the copies kept, the editor's own files gone";
    ResetEditorState();
  }
}

// The .info carries the original's form: a restored sheet from a 24-bit original is saved
// through the dialog, one from the editor's own 4-bit file to that file at once.
TEST(WindowRecovery, ARestoredSheetSavesAsItsOriginalWould) {
  struct Case {
    const char* name;
    int bits;
    bool inPlace;
  } cases[] = {{"4-bit original", 4, true}, {"24-bit original", 24, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateHome state;
    std::string path = TempDir() + "/art.bmp";
    std::vector<uint8_t> original = MakeBmp(c.bits, 256, 256, [&](int x, int y) {
      return c.bits == 4 ? (uint32_t)ColourNumber(x, y) : (uint32_t)(x << 16 | y << 8 | (x ^ y));
    }, std::vector<uint32_t>(someColours, someColours + 16));
    WriteBytes(path, original);
    StartWindow();
    HeadlessQueueDialogAnswer(path);
    HeadlessClick(idLoad);
    Dispatch();
    ChangeSheet(9, 9);
    Tick();
    Crash();
    StartWindow();
    HeadlessQueueQuestionChoice(0);
    OfferRecovery();
    Dispatch();
    ASSERT_EQ(sheetFileName, path);
    HeadlessCtrlKey('S');
    Dispatch();
    EXPECT_EQ(HeadlessDialogs().size(), c.inPlace ? 0u : 1u);
    if (c.inPlace) {
      EXPECT_NE(ReadBytes(path), original);
      EXPECT_EQ(UnsavedChanges(), 0);
    } else {
      EXPECT_EQ(ReadBytes(path), original) << "the artist's original is not overwritten";
      EXPECT_EQ(HeadlessDialogs()[0].initialPath, path);
    }
    ResetEditorState();
  }
}

// The single set of files of the editors before each had its own is offered as one more.
TEST(WindowRecovery, TheOlderSharedCopiesAreOfferedToo) {
  StateHome state;
  ASSERT_EQ(mkdir(state.dir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.recovery.c_str(), 0700), 0);
  std::string hero = TempDir() + "/hero.bmp";
  WriteBytes(state.In("sheet.bmp"), MakeBmp(4, 256, 256, [](int, int) { return 1u; }, {0, 0x405060}));
  WriteBytes(state.In("sheet-name"), std::vector<uint8_t>(hero.begin(), hero.end()));
  WriteBytes(state.In("lock"), {});
  SetTime(state.In("sheet.bmp"), Day(6, 7, 8, 9));
  StartWindow();
  HeadlessQueueQuestionChoice(0);
  OfferRecovery();
  ASSERT_EQ(HeadlessQuestions().size(), 1u);
  EXPECT_EQ(HeadlessQuestions()[0].text, Offer("hero.bmp", "6月7日 08:09"));
  EXPECT_EQ(SheetPixel(100, 100), 0x405060u);
  EXPECT_EQ(Title(), "*hero.bmp - ドッタリオ");
  for (const char* name : {"sheet.bmp", "sheet-name", "lock"}) EXPECT_FALSE(FileExists(state.In(name))) << name;
  ResetEditorState();
}

TEST(WindowRecovery, AFolderOthersMayWriteIsNotUsedAndTheUserIsToldOnce) {
  const char* const notPrivate = "フォルダが自分のものでないか、ほかのユーザーも書き込めます";
  struct Case {
    const char* name;
    mode_t mode;
    bool link, otherOwner;
    const char* cause;
  } cases[] = {
      {"writable by the group", 0770, false, false, notPrivate},
      {"writable by everyone", 0777, false, false, notPrivate},
      {"a link to a private folder", 0700, true, false, "フォルダがシンボリックリンクです"},
      {"another user's", 0700, false, true, notPrivate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherOwner && geteuid() != 0) continue;  // only the superuser can give a folder away
    StateHome state;
    ASSERT_EQ(mkdir(state.dir.c_str(), 0700), 0);
    std::string folder = c.link ? state.dir + "/elsewhere" : state.recovery;
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    if (c.link) {
      ASSERT_EQ(symlink(folder.c_str(), state.recovery.c_str()), 0);
    }
    if (c.otherOwner) {
      ASSERT_EQ(chown(folder.c_str(), 54321, 54321), 0);
    }
    StartWindow();
    EXPECT_TRUE(state.Names().empty()) << "no lock made there";
    ChangeSheet(0, 0);
    Tick();
    Tick();
    EXPECT_TRUE(state.Names().empty()) << "no copy written there";
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u) << "told once, not at every interval";
    EXPECT_EQ(HeadlessMessageBoxes()[0].text,
              "復元用のコピーを書き込めません。異常終了すると、保存していない変更は戻せません。\nフォルダ：" +
                  state.recovery + "\n原因：" + c.cause);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << "the folder is left as it is";
    ResetEditorState();
  }
}

// Links planted in the folder: a copy, a lock and a temporary file of a crashed editor, this
// editor's own copy and temporary names. None is followed, written through or removed; the
// files they point at stay as they were (or unmade).
TEST(WindowRecovery, LinksPlantedInTheFolderAreRefusedAndLeftAlone) {
  StateHome state;
  std::string outside = TempDir();
  std::vector<uint8_t> bitmap = MakeBmp(4, 256, 256, [](int, int) { return 1u; }, {0, 0x123456});
  WriteBytes(outside + "/victim.bmp", bitmap);
  WriteBytes(outside + "/victim.txt", {'k', 'e', 'e', 'p'});
  ASSERT_EQ(mkdir(state.dir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(state.recovery.c_str(), 0700), 0);
  struct Planted {
    std::string name, target;
  } planted[] = {
      {"editor-1-1-1.bmp", outside + "/victim.bmp"},  // a crashed editor's copy, a link
      {"editor-1-1-1.lock", outside + "/victim.txt"},
      {"editor-2-2-2.lock", outside + "/made.txt"},   // a dangling lock beside a real copy
      {"sheet.bmp", outside + "/victim.bmp"},         // the older shared names
      {"lock", outside + "/victim.txt"},
  };
  for (const Planted& p : planted) ASSERT_EQ(symlink(p.target.c_str(), state.In(p.name).c_str()), 0);
  WriteBytes(state.In("editor-2-2-2.map"), std::vector<uint8_t>(16384, 5));
  StartWindow();
  OfferRecovery();
  EXPECT_TRUE(HeadlessQuestions().empty()) << "a link is no copy, and a linked lock is refused";
  // This editor's own names planted too.
  std::string ownCopy = RecoveryName(copySheet), ownTemp = RecoveryName(copyMap) + ".new";
  ASSERT_EQ(symlink((outside + "/victim.bmp").c_str(), state.In(ownCopy).c_str()), 0);
  ASSERT_EQ(symlink((outside + "/victim.txt").c_str(), state.In(ownTemp).c_str()), 0);
  ChangeSheet(0, 0);
  MapCell(0, 0) = 1;
  Tick();
  HeadlessEndSession();
  HeadlessRunUntilIdle();
  EXPECT_EQ(ReadBytes(outside + "/victim.bmp"), bitmap);
  EXPECT_EQ(ReadBytes(outside + "/victim.txt"), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(FileExists(outside + "/made.txt")) << "no file made through a dangling link";
  for (const std::string& name : {ownCopy, ownTemp}) {
    struct stat st;
    ASSERT_EQ(lstat(state.In(name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " left alone";
  }
  for (const Planted& p : planted) {
    struct stat st;
    ASSERT_EQ(lstat(state.In(p.name).c_str(), &st), 0) << p.name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << p.name << " left alone";
  }
  EXPECT_TRUE(FileExists(state.In("editor-2-2-2.map"))) << "a copy behind a refused lock stays";
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u) << "told once that the copies cannot be written";
  EXPECT_NE(HeadlessMessageBoxes()[0].text.find("復元用のコピーを書き込めません。"), std::string::npos);
  ResetEditorState();
}
