// The main window's menu bar through the headless backend: its drop-down menus and items, every
// item against the button (or key) whose command it sends, each shortcut it shows against its key,
// the items that follow the mode and the history, キー操作 and バージョン情報, and a menu that
// changes nothing in the client area.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>

#include "anim/anim.h"
#include "app/app.h"
#include "app/keys.h"
#include "app/layout.h"
#include "edit/edit.h"
#include "map/map.h"
#include "platform/headless/headless.h"
#include "sheet/sheet.h"
#include "tests/fixtures.h"
#include "tests/window_fixture.h"
#include "tests/window_helpers.h"

namespace {

// ---- what a command leaves behind --------------------------------------------------------------

// Everything a command can change that the tests read: the client area, the sheet, palette, map,
// clipboard and view state, the hex text, the dialogs, questions and message boxes, the file a
// save dialog was answered with, and whether the window is still there.
struct State {
  bool open = false;
  std::vector<uint32_t> frame, sheet, pal, clip;
  std::vector<uint8_t> map, written;
  std::vector<int> numbers;
  std::string hex;
  std::vector<std::string> dialogs, questions, boxes;
};

State Take(const std::string& written) {
  State s;
  s.open = HeadlessMainWindow() != nullptr;
  if (s.open) {
    for (int y = 0; y < headlessClientHeight; y++)
      for (int x = 0; x < headlessClientWidth; x++) s.frame.push_back(HeadlessPixel(x, y));
    s.sheet = SheetCopy();
    s.hex = HeadlessEditText();
  }
  s.pal.assign(Pal, Pal + 16);
  s.clip.assign(clipboard, clipboard + 32768);
  s.map.assign(map_data, map_data + sizeof map_data);
  s.numbers = {magZoom, gridOn, mapMode, viewMode, animOn, animCount, curIndex, clipWidth,
               mapZoom, mapOrgX, mapOrgY, viewX0, viewY0};
  for (const RecordedDialog& d : HeadlessDialogs())
    s.dialogs.push_back((d.save ? "save " : "open ") + d.title + " " + d.filter + " " + d.defExt);
  for (const RecordedQuestion& q : HeadlessQuestions())
    s.questions.push_back(q.text + "|" + q.title + "|" + q.okLabel + "|" + q.middleLabel + "|" + q.cancelLabel);
  for (const RecordedMessageBox& m : HeadlessMessageBoxes()) s.boxes.push_back(m.text + "|" + m.title);
  if (!written.empty() && FileExists(written)) s.written = ReadBytes(written);
  return s;
}

void ExpectSame(const State& want, const State& got) {
  EXPECT_EQ(got.open, want.open);
  EXPECT_TRUE(got.frame == want.frame) << "client area pixels differ";
  EXPECT_TRUE(got.sheet == want.sheet) << "sheet pixels differ";
  EXPECT_EQ(got.pal, want.pal);
  EXPECT_TRUE(got.clip == want.clip) << "clipboards differ";
  EXPECT_TRUE(got.map == want.map) << "maps differ";
  EXPECT_TRUE(got.written == want.written) << "written files differ";
  EXPECT_EQ(got.numbers, want.numbers);
  EXPECT_EQ(got.hex, want.hex);
  EXPECT_EQ(got.dialogs, want.dialogs);
  EXPECT_EQ(got.questions, want.questions);
  EXPECT_EQ(got.boxes, want.boxes);
}

bool Same(const State& a, const State& b) {
  return a.open == b.open && a.frame == b.frame && a.sheet == b.sheet && a.pal == b.pal && a.clip == b.clip &&
         a.map == b.map && a.written == b.written && a.numbers == b.numbers && a.hex == b.hex &&
         a.dialogs == b.dialogs && a.questions == b.questions && a.boxes == b.boxes;
}

// ---- the cases ---------------------------------------------------------------------------------

// How a file dialog that a command opens is answered.
enum Answer { answerNone, openSheet, openMap, saveBmp, saveMap, saveC, saveDat };

struct Case {
  int id;           // the item's command id
  int mapMode;      // chosen in map mode
  Answer answer;
  bool edited;      // a pen dot made first (unsaved changes; something to undo)
  std::function<void()> press;  // what the item does without the menu: its button or key
};

std::function<void()> Button(int id) {
  return [id] { HeadlessClick(id); };
}

// Every item that stands for a button, and the menu's own commands that have a button or key
// to compare with. 元に戻す and やり直し are tested with the history below.
std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {idLoad, 0, openSheet, true, Button(idLoad)},          // 開く
      {idLoad, 1, openMap, true, Button(idLoad)},            // 開く (マップを開く) in map mode
      {idSaveFile, 0, saveBmp, true, Button(idSave)},        // 保存
      {idSaveAs, 0, saveBmp, true, Button(idSave)},          // 名前を付けて保存
      {idSaveFile, 1, saveMap, true, Button(idSave)},
      {idSave, 1, saveMap, true, Button(idSave)},            // マップを保存
      {idCSource, 0, saveC, true, Button(idCSource)},
      {idChrData, 0, saveDat, true, Button(idChrData)},
      {idQuit, 0, answerNone, true, [] { HeadlessClose(); }},   // asked; the question is escaped
      {idQuit, 0, answerNone, false, [] { HeadlessClose(); }},  // nothing unsaved: the window goes
      {idUndo, 0, answerNone, true, Button(idUndo)},
      {idCopy, 0, answerNone, true, Button(idCopy)},
      {idPaste, 0, answerNone, true, Button(idPaste)},
      {idLeft, 0, answerNone, true, Button(idLeft)},
      {idRight, 0, answerNone, true, Button(idRight)},
      {idUp, 0, answerNone, true, Button(idUp)},
      {idDown, 0, answerNone, true, Button(idDown)},
      {idRight, 1, answerNone, true, Button(idRight)},
      {idDown, 1, answerNone, true, Button(idDown)},
      {idFlipTopBottom, 0, answerNone, true, Button(idFlipTopBottom)},
      {idFlipLeftRight, 0, answerNone, true, Button(idFlipLeftRight)},
      {idZoomIn, 0, answerNone, true, Button(idZoomIn)},
      {idZoomOut, 0, answerNone, true, Button(idZoomOut)},
      {idZoomOut, 1, answerNone, true, Button(idZoomOut)},
      {idGrid, 0, answerNone, true, Button(idGrid)},
      {idViewMode, 0, answerNone, true, Button(idViewMode)},
      {idMap, 0, answerNone, true, Button(idMap)},
      {idMap, 1, answerNone, true, Button(idMap)},
      {idAnim, 0, answerNone, true, Button(idAnim)},
      {idAnimAdd, 0, answerNone, true, Button(idAnimAdd)},
      {idAnimClear, 0, answerNone, true, Button(idAnimClear)},
  };
  for (int k = 0; k < 16; k++) cases.push_back({idPalSwap0 + k, 0, answerNone, true, Button(idPalSwap0 + k)});
  return cases;
}

const char* Trace(const Case& c) {
  static char text[64];
  snprintf(text, sizeof text, "id %d, map mode %d, edited %d", c.id, c.mapMode, c.edited);
  return text;
}

// Files the open dialogs are answered with, made once.
const std::string& OpenDir() {
  static const std::string dir = [] {
    std::string d = TempDir();
    WriteBytes(d + "/other.bmp",
               MakeBmp(24, 256, 256, [](int x, int y) { return (uint32_t)((x * 7) ^ (y * 13)) * 0x010101u; }));
    std::vector<uint8_t> map(16384);
    for (size_t i = 0; i < map.size(); i++) map[i] = (uint8_t)(i * 5 + i / 128);
    WriteBytes(d + "/other.map", map);
    return d;
  }();
  return dir;
}

// The editor started afresh and brought to the case's point: a frame added and the block copied
// (so that clear and paste change something), a pen dot of another colour in the magnifier when
// the case asks for unsaved changes, map mode when the case is in it; then the dialog's answer queued, the command
// given by act and the loop run until idle.
State RunCase(const Case& c, const std::function<void()>& act, State* before = nullptr) {
  StartWindow();
  HeadlessClick(idAnimAdd);
  HeadlessClick(idCopy);
  if (c.edited) {
    // A colour the block (one colour at start) does not have, put on its top-left pixel.
    HeadlessLeftDown(palSwatchX0 + 4, palRowY + palRowHeight * (curIndex == 0 ? 1 : 0) + 4);
    HeadlessLeftDown(10 + 5, 20 + 5);
    HeadlessLeftUp(10 + 5, 20 + 5);
  }
  if (c.mapMode) HeadlessKey('M');
  Dispatch();
  std::string written;
  std::string out = TempDir() + "/out";
  switch (c.answer) {
    case answerNone: break;
    case openSheet: HeadlessQueueDialogAnswer(OpenDir() + "/other.bmp"); break;
    case openMap: HeadlessQueueDialogAnswer(OpenDir() + "/other.map"); break;
    case saveBmp: written = out + ".bmp"; break;
    case saveMap: written = out + ".map"; break;
    case saveC: written = out + ".c"; break;
    case saveDat: written = out + ".dat"; break;
  }
  if (!written.empty()) HeadlessQueueDialogAnswer(written);
  HeadlessQueueQuestionChoice(-1);  // a question is escaped
  if (before) *before = Take(written);
  act();
  HeadlessRunUntilIdle();
  return Take(written);
}

// ---- reading the menu --------------------------------------------------------------------------

struct MenuEntry {
  int menu;
  HeadlessMenuItem item;
};

// Every item of every drop-down menu as it shows now.
std::vector<MenuEntry> AllItems() {
  std::vector<MenuEntry> out;
  for (int m = 0; m < (int)HeadlessMenuTitles().size(); m++)
    for (const HeadlessMenuItem& item : HeadlessOpenMenu(m)) out.push_back({m, item});
  return out;
}

const HeadlessMenuItem* Find(const std::vector<MenuEntry>& items, const std::string& label) {
  for (const MenuEntry& s : items)
    if (s.item.text.substr(0, s.item.text.find('\t')) == label) return &s.item;
  return nullptr;
}

std::string Shortcut(const std::string& text) {
  size_t tab = text.find('\t');
  return tab == std::string::npos ? "" : text.substr(tab + 1);
}

}  // namespace

// ---- the bar -----------------------------------------------------------------------------------

TEST(WindowMenu, BarHoldsEveryMenuItemAndShortcut) {
  StartWindow();
  EXPECT_EQ(HeadlessMenuTitles(),
            (std::vector<std::string>{"ファイル", "編集", "表示", "パレット", "アニメーション", "ヘルプ"}));
  // Each drop-down menu's items in order, "-" a separator, the shortcut after a tab.
  const std::vector<std::vector<std::string>> want = {
      {"開く\tCtrl+O", "保存\tCtrl+S", "名前を付けて保存\tCtrl+Shift+S", "-", "マップを開く", "マップを保存", "-",
       "Ｃソースを書き出す", "キャラクタデータを書き出す", "-", "終了\tCtrl+Q"},
      {StepItemText("元に戻す", UndoStepName()) + "\tCtrl+Z", StepItemText("やり直し", RedoStepName()) + "\tCtrl+Y", "UNDO",
       "-", "コピー\tCtrl+C", "貼り付け\tCtrl+V", "-", "左へずらす\t←", "右へずらす\t→", "上へずらす\t↑",
       "下へずらす\t↓", "上下反転", "左右反転"},
      {"拡大\tI", "縮小\tO", "グリッド", "シート表示の切り替え", "-", "マップモード\tM"},
      {"パレットを読み込む", "パレットを書き出す", "-", "0番の色と交換", "1番の色と交換", "2番の色と交換", "3番の色と交換", "4番の色と交換", "5番の色と交換",
       "6番の色と交換", "7番の色と交換", "8番の色と交換", "9番の色と交換", "10番の色と交換", "11番の色と交換",
       "12番の色と交換", "13番の色と交換", "14番の色と交換", "15番の色と交換"},
      {"再生／停止", "コマを追加", "コマをすべて消去"},
      {"キー操作", "-", "バージョン情報"},
  };
  for (int m = 0; m < 6; m++) {
    SCOPED_TRACE(HeadlessMenuTitles()[m]);
    std::vector<std::string> got;
    for (const HeadlessMenuItem& item : HeadlessOpenMenu(m)) {
      got.push_back(item.separator ? "-" : item.text);
      EXPECT_FALSE(item.popup);
    }
    EXPECT_EQ(got, want[m]);
  }
}

TEST(WindowMenu, EveryButtonsCommandIsAnItemAlsoTheOnesTheFirstWidthHides) {
  StartWindow();
  std::set<int> ids;
  for (const MenuEntry& s : AllItems())
    if (!s.item.separator) ids.insert(s.item.id);
  std::vector<int> buttons;
  for (const ControlPlace& c : buttonsBeforeSwap) buttons.push_back(c.id);
  for (int k = 0; k < 16; k++) buttons.push_back(idPalSwap0 + k);
  for (const ControlPlace& c : buttonsAfterSwap) buttons.push_back(c.id);
  ASSERT_EQ(buttons.size(), 37u);
  for (int id : buttons) EXPECT_EQ(ids.count(id), 1u) << "button id " << id;
  for (int id : {idSaveFile, idSaveAs, idUndoStep, idRedoStep, idQuit, idKeyHelp, idAbout, idPaletteRead, idPaletteWrite})
    EXPECT_EQ(ids.count(id), 1u) << "menu id " << id;
}

// ---- every item against its button -------------------------------------------------------------

TEST(WindowMenu, EveryItemDoesWhatItsButtonDoes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Trace(c));
    State before;
    State viaButton = RunCase(c, c.press, &before);
    int startIndex = (int)before.numbers[6];
    State viaMenu = RunCase(c, [&] { EXPECT_TRUE(HeadlessChooseMenuItem(c.id)); });
    ExpectSame(viaButton, viaMenu);
    // Every case shows a difference, so the comparison compares something (an exchange with the
    // selected entry itself changes nothing).
    if (c.id != idPalSwap0 + startIndex) {
      EXPECT_FALSE(Same(before, viaButton)) << "the command changed nothing";
    }
  }
}

TEST(WindowMenu, EachShortcutShownIsItsKey) {
  StartWindow();
  std::vector<std::pair<int, std::string>> shown;
  for (const MenuEntry& s : AllItems())
    if (!Shortcut(s.item.text).empty()) shown.push_back({s.item.id, Shortcut(s.item.text)});
  ASSERT_EQ(shown.size(), 15u);
  struct Key {
    const char* text;
    int key;
    bool ctrl;
  };
  const Key keys[] = {{"Ctrl+O", 'O', true}, {"Ctrl+S", 'S', true}, {"Ctrl+Shift+S", 'S', true},
                      {"Ctrl+Q", 'Q', true}, {"Ctrl+Z", 'Z', true},
                      {"Ctrl+Y", 'Y', true}, {"Ctrl+C", 'C', true}, {"Ctrl+V", 'V', true}, {"←", 37, false},     {"↑", 38, false},
                      {"→", 39, false},      {"↓", 40, false},      {"I", 'I', false},    {"O", 'O', false},
                      {"M", 'M', false}};
  for (const auto& [id, text] : shown) {
    SCOPED_TRACE(text);
    const Key* key = nullptr;
    for (const Key& k : keys)
      if (text == k.text) key = &k;
    ASSERT_NE(key, nullptr) << "a shortcut of no key";
    Case c = {id, 0, id == idLoad ? openSheet : id == idSaveFile || id == idSaveAs ? saveBmp : answerNone, true,
              nullptr};
    bool shift = strstr(key->text, "Shift") != nullptr;
    // やり直し has a step to do again once the edit is taken back.
    bool redo = id == idRedoStep;
    auto undoFirst = [&] {
      if (!redo) return;
      HeadlessCtrlKey('Z');
      Dispatch();
    };
    State before;
    State viaKey = RunCase(c, [&] {
      undoFirst();
      shift ? HeadlessCtrlShiftKey(key->key) : key->ctrl ? HeadlessCtrlKey(key->key) : HeadlessKey(key->key);
    }, &before);
    // A greyed item (元に戻す with no step yet) is given as choosing it would give it.
    State viaMenu = RunCase(c, [&] {
      undoFirst();
      if (!HeadlessChooseMenuItem(id)) PostMessage(HeadlessMainWindow(), WM_COMMAND, (WPARAM)id, 0);
    });
    ExpectSame(viaKey, viaMenu);
    if (redo) before = RunCase(c, undoFirst);
    EXPECT_FALSE(Same(before, viaKey)) << "the key changed nothing";
  }
}

// ---- items that follow the mode and the history ------------------------------------------------

TEST(WindowMenu, MapItemsAreEnabledInMapModeOnly) {
  StartWindow();
  for (int map = 0; map < 2; map++) {
    SCOPED_TRACE(map);
    std::vector<MenuEntry> items = AllItems();
    for (const char* label : {"マップを開く", "マップを保存"}) {
      const HeadlessMenuItem* item = Find(items, label);
      ASSERT_NE(item, nullptr) << label;
      EXPECT_EQ(item->grayed, map == 0) << label;
    }
    for (const char* label : {"開く", "保存", "名前を付けて保存", "UNDO", "拡大", "マップモード"})
      EXPECT_FALSE(Find(items, label)->grayed) << label;
    // The SAVE button's own command is the map's, in the menu only as マップを保存.
    int dialogs = (int)HeadlessDialogs().size();
    EXPECT_EQ(HeadlessChooseMenuItem(idSave), map == 1);
    Dispatch();
    EXPECT_EQ((int)HeadlessDialogs().size(), dialogs + map);
    if (map == 0) {
      HeadlessKey('M');
      Dispatch();
    }
  }
}

TEST(WindowMenu, UndoAndRedoNameTheirStepOrAreGreyed) {
  const struct {
    const char *command, *step, *text;
  } rows[] = {
      {"元に戻す", "塗りつぶし", "元に戻す: 塗りつぶし"},
      {"やり直し", "ペン", "やり直し: ペン"},
      {"元に戻す", "", "元に戻す"},
      {"やり直し", nullptr, "やり直し"},
  };
  for (const auto& row : rows) EXPECT_EQ(StepItemText(row.command, row.step), row.text);

  StartWindow();
  HeadlessLeftDown(10 + 5, 20 + 5);
  HeadlessLeftUp(10 + 5, 20 + 5);
  Dispatch();
  std::vector<HeadlessMenuItem> edit = HeadlessOpenMenu(1);
  ASSERT_GE(edit.size(), 2u);
  EXPECT_EQ(edit[0].text, StepItemText("元に戻す", UndoStepName()) + "\tCtrl+Z");
  EXPECT_EQ(edit[0].grayed, UndoStepName()[0] == 0);
  EXPECT_EQ(edit[1].text, StepItemText("やり直し", RedoStepName()) + "\tCtrl+Y");
  EXPECT_EQ(edit[1].grayed, RedoStepName()[0] == 0);
  EXPECT_EQ(HeadlessChooseMenuItem(idUndoStep), UndoStepName()[0] != 0);
  EXPECT_EQ(HeadlessChooseMenuItem(idRedoStep), RedoStepName()[0] != 0);
}

// ---- the menu's own windows --------------------------------------------------------------------

TEST(WindowMenu, KeyHelpListsEveryKeyAndEveryShortcutTheMenuShows) {
  StartWindow();
  ASSERT_TRUE(HeadlessChooseMenuItem(idKeyHelp));
  Dispatch();
  ASSERT_EQ(HeadlessTextWindows().size(), 1u);
  EXPECT_EQ(HeadlessTextWindows()[0].title, "キー操作");
  std::string want;
  for (int i = 0; i < keyHelpCount; i++) want = want + keyHelp[i].keys + "\t" + keyHelp[i].japanese + "\n";
  EXPECT_EQ(HeadlessTextWindows()[0].text, want);
  for (int i = 0; i < keyHelpCount; i++) {
    EXPECT_NE(keyHelp[i].keys[0], 0);
    EXPECT_NE(keyHelp[i].japanese[0], 0);
    EXPECT_NE(keyHelp[i].english[0], 0);
  }
  // Each shortcut the menu shows has its line; the arrows share one, "Arrow keys".
  for (const MenuEntry& s : AllItems()) {
    std::string key = Shortcut(s.item.text);
    if (key.empty()) continue;
    if (key == "←" || key == "→" || key == "↑" || key == "↓") key = "Arrow keys";
    bool listed = false;
    for (int i = 0; i < keyHelpCount; i++) listed |= strstr(keyHelp[i].keys, key.c_str()) != nullptr;
    EXPECT_TRUE(listed) << key;
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST(WindowMenu, VersionNamesTheProgramAndItsVersion) {
  const struct {
    const char *version, *text;
  } rows[] = {{"1.2.3", "ドッタリオ\nバージョン 1.2.3"}, {"", "ドッタリオ"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.version);
    StartWindow();
    HeadlessSetProgramVersion(row.version);
    ASSERT_TRUE(HeadlessChooseMenuItem(idAbout));
    Dispatch();
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, row.text);
    EXPECT_EQ(HeadlessMessageBoxes()[0].title, "バージョン情報");
  }
}

// ---- the client area ---------------------------------------------------------------------------

const std::string& StartDir() {
  static const std::string dir = MakeStartupDir();
  return dir;
}

// The window made as CreateMainWindow makes it, without the menu bar: what the client area showed
// before there was one.
void StartWithoutMenu() {
  ResetEditorState();
  ASSERT_EQ(chdir(StartDir().c_str()), 0);
  WNDCLASS wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "CWindow";
  RegisterClass(&wc);
  HWND hwnd = CreateWindow("CWindow", "ドッタリオ", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  DragAcceptFiles(hwnd, TRUE);
  ShowWindow(hwnd, SW_SHOWDEFAULT);
  UpdateWindow(hwnd);
  Dispatch();
}

TEST(WindowMenu, ClientAreaAtStartIsThePictureWithoutTheMenu) {
  ASSERT_NO_FATAL_FAILURE(StartWithoutMenu());
  ASSERT_EQ(GetMenu(HeadlessMainWindow()), nullptr);
  State without = Take("");
  std::vector<RecordedText> texts = HeadlessLastPaintTexts();
  StartWindowIn(StartDir());
  ASSERT_NE(GetMenu(HeadlessMainWindow()), nullptr);
  ExpectSame(without, Take(""));
  ASSERT_EQ(HeadlessLastPaintTexts().size(), texts.size());
  for (size_t i = 0; i < texts.size(); i++) {
    EXPECT_EQ(HeadlessLastPaintTexts()[i].text, texts[i].text);
    EXPECT_EQ(HeadlessLastPaintTexts()[i].x, texts[i].x);
    EXPECT_EQ(HeadlessLastPaintTexts()[i].y, texts[i].y);
  }
}

TEST(WindowMenu, OpeningTheMenusChangesNothing) {
  StartWindow();
  State before = Take("");
  int paints = HeadlessPaintCount();
  std::string title = HeadlessTextOf(HeadlessMainWindow());
  for (int map = 0; map < 2; map++) {
    for (int m = 0; m < (int)HeadlessMenuTitles().size(); m++) HeadlessOpenMenu(m);
    Dispatch();
    EXPECT_EQ(HeadlessPaintCount(), paints);
    ExpectSame(before, Take(""));
    EXPECT_EQ(HeadlessTextOf(HeadlessMainWindow()), title);
    HeadlessKey('M');
    Dispatch();
    before = Take("");
    paints = HeadlessPaintCount();
    title = HeadlessTextOf(HeadlessMainWindow());
  }
}
