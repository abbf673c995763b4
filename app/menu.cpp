// The main window's menu bar: one table of every drop-down menu and item (label, shortcut,
// command id, when it is enabled), the bar made from it, the labels and states brought up to date
// before a drop-down menu shows, and the commands that only the menu has (終了, キー操作,
// バージョン情報). An item of a button sends the button's own command id, so that the menu and the
// button take one path; a shortcut is only shown, its key is handled where it always was.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/keys.h"
#include "state/state.h"

namespace {

// The kinds of row of the table: a drop-down menu's title, a separator, or an item (its command id).
const int rowTitle = -1, rowSeparator = -2;

// When an item is enabled.
enum { whenAlways, whenMapMode, whenUndoStep, whenRedoStep };

struct MenuRow {
  const char* label;
  const char* shortcut;  // "" for none
  int id;                // a command id, rowTitle or rowSeparator
  int when;
};

const MenuRow menuTable[] = {
    {"ファイル", "", rowTitle, whenAlways},
    {"開く", "Ctrl+O", idLoad, whenAlways},
    {"保存", "Ctrl+S", idSaveFile, whenAlways},
    {"名前を付けて保存", "Ctrl+Shift+S", idSaveAs, whenAlways},
    {"", "", rowSeparator, whenAlways},
    {"マップを開く", "", idLoad, whenMapMode},
    {"マップを保存", "", idSave, whenMapMode},
    {"", "", rowSeparator, whenAlways},
    {"Ｃソースを書き出す", "", idCSource, whenAlways},
    {"キャラクタデータを書き出す", "", idChrData, whenAlways},
    {"", "", rowSeparator, whenAlways},
    {"終了", "Ctrl+Q", idQuit, whenAlways},

    {"編集", "", rowTitle, whenAlways},
    {"元に戻す", "Ctrl+Z", idUndoStep, whenUndoStep},
    {"やり直し", "Ctrl+Y", idRedoStep, whenRedoStep},
    {"UNDO", "", idUndo, whenAlways},
    {"", "", rowSeparator, whenAlways},
    {"コピー", "Ctrl+C", idCopy, whenAlways},
    {"貼り付け", "Ctrl+V", idPaste, whenAlways},
    {"", "", rowSeparator, whenAlways},
    {"左へずらす", "←", idLeft, whenAlways},
    {"右へずらす", "→", idRight, whenAlways},
    {"上へずらす", "↑", idUp, whenAlways},
    {"下へずらす", "↓", idDown, whenAlways},
    {"上下反転", "", idFlipTopBottom, whenAlways},
    {"左右反転", "", idFlipLeftRight, whenAlways},

    {"表示", "", rowTitle, whenAlways},
    {"拡大", "I", idZoomIn, whenAlways},
    {"縮小", "O", idZoomOut, whenAlways},
    {"グリッド", "", idGrid, whenAlways},
    {"シート表示の切り替え", "", idViewMode, whenAlways},
    {"", "", rowSeparator, whenAlways},
    {"マップモード", "M", idMap, whenAlways},

    {"パレット", "", rowTitle, whenAlways},
    {"パレットを読み込む", "", idPaletteRead, whenAlways},
    {"パレットを書き出す", "", idPaletteWrite, whenAlways},
    {"", "", rowSeparator, whenAlways},
    {"0番の色と交換", "", idPalSwap0 + 0, whenAlways},
    {"1番の色と交換", "", idPalSwap0 + 1, whenAlways},
    {"2番の色と交換", "", idPalSwap0 + 2, whenAlways},
    {"3番の色と交換", "", idPalSwap0 + 3, whenAlways},
    {"4番の色と交換", "", idPalSwap0 + 4, whenAlways},
    {"5番の色と交換", "", idPalSwap0 + 5, whenAlways},
    {"6番の色と交換", "", idPalSwap0 + 6, whenAlways},
    {"7番の色と交換", "", idPalSwap0 + 7, whenAlways},
    {"8番の色と交換", "", idPalSwap0 + 8, whenAlways},
    {"9番の色と交換", "", idPalSwap0 + 9, whenAlways},
    {"10番の色と交換", "", idPalSwap0 + 10, whenAlways},
    {"11番の色と交換", "", idPalSwap0 + 11, whenAlways},
    {"12番の色と交換", "", idPalSwap0 + 12, whenAlways},
    {"13番の色と交換", "", idPalSwap0 + 13, whenAlways},
    {"14番の色と交換", "", idPalSwap0 + 14, whenAlways},
    {"15番の色と交換", "", idPalSwap0 + 15, whenAlways},

    {"アニメーション", "", rowTitle, whenAlways},
    {"再生／停止", "", idAnim, whenAlways},
    {"コマを追加", "", idAnimAdd, whenAlways},
    {"コマをすべて消去", "", idAnimClear, whenAlways},

    {"ヘルプ", "", rowTitle, whenAlways},
    {"キー操作", "", idKeyHelp, whenAlways},
    {"", "", rowSeparator, whenAlways},
    {"バージョン情報", "", idAbout, whenAlways},
};
const int menuRowCount = sizeof menuTable / sizeof menuTable[0];

const char programName[] = "ドッタリオ";

// An item's label as the menu shows it: the step named for 元に戻す and やり直し, the shortcut
// after a tab.
std::string ItemText(const MenuRow& row) {
  std::string text = row.id == idUndoStep   ? StepItemText(row.label, UndoStepName())
                     : row.id == idRedoStep ? StepItemText(row.label, RedoStepName())
                                            : row.label;
  if (row.shortcut[0]) text = text + "\t" + row.shortcut;
  return text;
}

bool Enabled(const MenuRow& row) {
  switch (row.when) {
    case whenMapMode: return mapMode != 0;
    case whenUndoStep: return UndoStepName()[0] != 0;
    case whenRedoStep: return RedoStepName()[0] != 0;
    default: return true;
  }
}

// キー操作: every key, pointer action and shortcut, one a line, what it does after a tab.
void ShowKeyHelp() {
  std::string text;
  for (int i = 0; i < keyHelpCount; i++) text = text + keyHelp[i].keys + "\t" + keyHelp[i].japanese + "\n";
  ShowTextWindow(hwndMain, "キー操作", text.c_str());
}

void ShowVersion() {
  const char* version = GetProgramVersion();
  char text[256];
  if (version[0])
    snprintf(text, sizeof text, "%s\nバージョン %s", programName, version);
  else
    snprintf(text, sizeof text, "%s", programName);
  MessageBox(hwndMain, text, "バージョン情報", MB_OK);
}

}  // namespace

std::string StepItemText(const char* command, const char* step) {
  return step && step[0] ? std::string(command) + ": " + step : std::string(command);
}

HMENU CreateMainMenu() {
  HMENU bar = CreateMenu(), popup = nullptr;
  for (const MenuRow& row : menuTable) {
    if (row.id == rowTitle) {
      popup = CreatePopupMenu();
      AppendMenu(bar, MF_POPUP, (UINT_PTR)popup, row.label);
    } else if (row.id == rowSeparator) {
      AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(popup, MF_STRING | (Enabled(row) ? MF_ENABLED : MF_GRAYED), (UINT_PTR)row.id,
                 ItemText(row).c_str());
    }
  }
  return bar;
}

void InitMenuPopup(HMENU popup, int place) {
  int title = -1, position = 0;
  for (const MenuRow& row : menuTable) {
    if (row.id == rowTitle) {
      title++;
      position = 0;
      continue;
    }
    if (title == place && row.id != rowSeparator)
      ModifyMenu(popup, (UINT)position, MF_BYPOSITION | MF_STRING | (Enabled(row) ? MF_ENABLED : MF_GRAYED),
                 (UINT_PTR)row.id, ItemText(row).c_str());
    position++;
  }
}

int MenuCommand(int id) {
  switch (id) {
    case idSaveFile: SaveFileCommand(); return 1;
    case idSaveAs: SaveAsCommand(); return 1;
    case idUndoStep: UndoStepCommand(); return 1;
    case idRedoStep: RedoStepCommand(); return 1;
    case idQuit: PostMessage(hwndMain, WM_CLOSE, 0, 0); return 1;  // as the window's close button
    case idKeyHelp: ShowKeyHelp(); return 1;
    case idAbout: ShowVersion(); return 1;
    default: return PaletteFileCommand(id);
  }
}
