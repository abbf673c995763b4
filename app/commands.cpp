// The button commands of the main window in sheet and map mode, and the file dialogs they open:
// one shared dialog record, four remembered path buffers, and Load with retry.
#include <cstring>
#include <string>

#include "anim/anim.h"
#include "app/app.h"
#include "app/session.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "map/tiled.h"
#include "sheet/sheet.h"

// The sheet dialogs: the bitmap first, then PNG. The file's kind follows its extension.
static const char sheetFilter[] = "ビットマップ(*.bmp)\0*.bmp\0PNG画像(*.png)\0*.png\0";
// LOAD of a sheet also takes a GIF, and reads back the C source and the character data.
static const char sheetLoadFilter[] =
    "ビットマップ(*.bmp)\0*.bmp\0PNG画像(*.png)\0*.png\0GIF画像(*.gif)\0*.gif\0Ｃソース(*.c)\0*.c\0"
    "キャラクタデータ(*.dat)\0*.dat\0";
// The map dialogs: the map file first, then Tiled maps. The writer and reader follow the extension.
static const char mapFilter[] =
    "マップデータ（仮）(*.map)\0*.map\0Tiledマップ JSON(*.tmj)\0*.tmj\0Tiledマップ XML(*.tmx)\0*.tmx\0";
static const char cFilter[] = "Ｃソース(*.c)\0*.c\0";
static const char datFilter[] = "キャラクタデータ(*.dat)\0*.dat\0";
static const char openTitle[] = "開くファイル名を指定してください";
static const char saveTitle[] = "保存するファイル名を指定してください";

void SetFileDialogDefaults() {
  memset(&fileDialog, 0, sizeof fileDialog);
  fileDialog.lStructSize = 76;
  fileDialog.hwndOwner = hwndMain;
  fileDialog.nFilterIndex = 1;
  fileDialog.nMaxFile = pathBufSize;
  fileDialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  fileDialog.lpstrDefExt = "bmp";  // each dialog sets its own kind's (DefaultExtension)
  // No initial folder: the first dialog of each kind opens in the working directory, later ones
  // where the remembered path points.
}

// The extension a dialog adds to a bare name: that of its filter's first pattern ("*.c" gives
// "c"), so that a dialog never writes one kind of file under another kind's extension.
static const char* DefaultExtension(const char* filter) {
  const char* pattern = filter + strlen(filter) + 1;
  const char* dot = strrchr(pattern, '.');
  return dot ? dot + 1 : "";
}

BOOL FileDialog(bool save, char* path, const char* filter) {
  fileDialog.lpstrFile = path;
  fileDialog.lpstrFilter = filter;
  fileDialog.lpstrDefExt = DefaultExtension(filter);
  fileDialog.lpstrTitle = save ? saveTitle : openTitle;
  return save ? GetSaveFileName(&fileDialog) : GetOpenFileName(&fileDialog);
}

// A read with its message: 1 when it was done.
static int ReadShown(const Report& report) {
  ShowReport(report);
  return report.result == 1;
}

// LOAD: first the question when the work it replaces (the map in map mode, else the sheet) has
// unsaved changes; then the open dialog again after every refused file, until a read succeeds or
// the user cancels.
static void LoadWithRetry() {
  if (!AskToSave(mapMode ? changeMap : changeSheet)) return;
  if (mapMode) {
    if (FileDialog(false, mapFileName, mapFilter)) {
      bool read;
      while (!(read = ReadShown(ReadMapAs(mapFileName))))
        if (!FileDialog(false, mapFileName, mapFilter)) break;
      if (read) NoteMapKept(mapFileName);
    }
    RecordReadStep(stepLoad);
    Refresh(refreshPaint);
    return;
  }
  if (FileDialog(false, bmpFileName, sheetLoadFilter)) {
    bool read = false;
    for (;;) {
      // A C source brings a map too: its unsaved changes are asked about before it is replaced.
      if (IsCSourceFile(bmpFileName) && !AskToSave(changeMap)) break;
      if ((read = ReadShown(LoadSheetOrExport(bmpFileName)))) break;
      if (!FileDialog(false, bmpFileName, sheetLoadFilter)) break;
    }
    if (read) NoteSheetKept(bmpFileName, sheetReadForm);
    SelectAfterSheetRead();
  }
  RecordReadStep(stepLoad);
  Refresh(refreshMagnifier | refreshPaint);
}

int SaveSheetWork(int dialog) {
  std::string path = sheetFileName;
  if (dialog || !SheetSavesInPlace()) {
    if (!FileDialog(true, bmpFileName, sheetFilter)) return 0;
    path = bmpFileName;
  }
  Report r = SaveSheetFile(path.c_str(), chrSheetBlock);
  ShowReport(r);
  if (r.result != 1) return 0;
  // The file now holds what its writer gives back.
  NoteSheetKept(path.c_str(), IsPngName(path.c_str()) ? readFormPng16 : readFormBitmap16);
  TidyRecovery();
  return 1;
}

int SaveMapWork(int dialog) {
  std::string path = mapFileKept;
  if (dialog || !MapSavesInPlace()) {
    if (!FileDialog(true, mapFileName, mapFilter)) return 0;
    path = mapFileName;
  }
  Report r = WriteMapAs(path.c_str());
  ShowReport(r);
  if (r.result != 1) return 0;
  NoteMapKept(path.c_str());
  TidyRecovery();
  return 1;
}

int AskToSave(int parts) {
  int changes = UnsavedChanges() & parts;
  if (!changes) return 1;
  std::string named = changes == (changeSheet | changeMap) ? "シート／マップ"
                      : changes == changeSheet             ? "シート"
                                                           : "マップ";
  std::string text = "保存していない変更があります（" + named + "）。保存しますか？";
  switch (MessageBoxChoice(hwndMain, text.c_str(), askTitle, "保存", "保存しない", "キャンセル", MB_DEFBUTTON1)) {
    case IDYES:
      // Each changed part to its own file (or through the dialog); a part not saved stops here.
      if ((changes & changeSheet) && !SaveSheetWork(0)) return 0;
      if ((changes & changeMap) && !SaveMapWork(0)) return 0;
      return 1;
    case IDNO:
      return 1;
    default:
      return 0;
  }
}

int ConfirmClose() { return AskToSave(changeSheet | changeMap); }

// SAVE: through the save dialog, the map file in map mode, in sheet mode the 16-colour bitmap or
// PNG its name asks for. What was saved is kept, and its recovery copy goes.
static void SaveCommand() {
  if (mapMode)
    SaveMapWork(1);
  else
    SaveSheetWork(1);
}

void SaveFileCommand() {
  if (!chrSheetBlock) return;
  if (mapMode)
    SaveMapWork(0);
  else
    SaveSheetWork(0);
}

void SaveAsCommand() {
  if (chrSheetBlock) SaveCommand();
}

// ---- commands shared with the keys -------------------------------------------------------------

// The arrow keys and buttons: shift the view block in sheet mode, scroll the map in map mode.
void ArrowCommand(int dir) {
  if (mapMode) {
    ScrollMap(dir);
  } else {
    ShiftBlock(dir, viewX0, viewX1, viewY0, viewY1);
    RecordStep(stepShift);
  }
  Refresh(refreshModeView | refreshSheetShown | refreshPaint);
}

// Zoom in (in = 1) or out: the magnifier in sheet mode, the map window in map mode.
void ZoomCommand(int in) {
  if (mapMode) {
    if (in ? ZoomMapIn() : ZoomMapOut())
      Refresh(refreshMapHex | refreshPaint);
    else
      Refresh(refreshPaint);
    return;
  }
  if (in)
    ZoomMagnifierIn();
  else
    ZoomMagnifierOut();
  Refresh(refreshMagnifier | refreshSheetHex | refreshPaint);
}

// The mode switch: leaving map mode re-renders the magnifier; the panel shows the text of the
// mode's view, the block or the map window.
void ModeCommand() {
  ToggleMapMode();
  Refresh(refreshMagnifier | (mapMode ? refreshMapHex : refreshSheetHex) | refreshPaint);
}

// The commands that work on the view block: mirror, copy and paste.
static void BlockCommand(int id) {
  switch (id) {
    case idFlipTopBottom:
    case idFlipLeftRight:
      MirrorBlock(id == idFlipTopBottom ? mirrorTopBottom : mirrorLeftRight, viewX0, viewX1, viewY0, viewY1);
      RecordStep(stepMirror);
      Refresh(refreshMagnifier | refreshSheetShown | refreshPaint);
      break;
    case idCopy:
      CopyBlock(viewX0, viewX1, viewY0, viewY1);
      break;
    case idPaste:
      SaveUndo();
      PasteBlock(viewX0, viewX1, viewY0, viewY1);
      RecordStep(stepPaste);
      Refresh(refreshMagnifier | refreshSheetShown | refreshPaint);
      break;
  }
}

// The animation's three buttons: play or stop, add the view as a frame, clear the frames.
static void AnimCommand(int id) {
  switch (id) {
    case idAnim:
      animOn = animOn != 1 ? 1 : 0;
      break;
    case idAnimAdd:
      AddAnimFrame(viewX0, viewX1, viewY0, viewY1);
      Refresh(refreshPaint);
      break;
    case idAnimClear:
      ClearAnimFrames();
      Refresh(refreshErase);
      break;
  }
}

void OnCommand(WPARAM wParam) {
  if (!chrSheetBlock) return;
  // A command while the button is down: the gesture so far is a step of its own first.
  if (dragActive) RecordGestureStep();
  int id = LOWORD(wParam);
  if (id >= idPalSwap0 && id < idPalSwap0 + 16) {
    SwapPalEntries(curIndex, id - idPalSwap0);
    RecordStep(stepPalSwap);
    Refresh(refreshMagnifier | refreshSheetShown | refreshPaint);
    return;
  }
  switch (id) {
    case idUndo:
      // The snapshot comes back as it always has; that it came back is a step of the history.
      RestoreUndo();
      RecordStep(stepUndoButton);
      Refresh(refreshMagnifier | (mapMode ? refreshMapShown : refreshSheetShown) | refreshPaint);
      break;
    case idZoomOut: ZoomCommand(0); break;
    case idZoomIn: ZoomCommand(1); break;
    case idGrid:
      gridOn = gridOn != 1 ? 1 : 0;
      Refresh(refreshMagnifier | refreshSheetShown | refreshPaint);
      break;
    case idLeft: ArrowCommand(shiftLeft); break;
    case idRight: ArrowCommand(shiftRight); break;
    case idUp: ArrowCommand(shiftUp); break;
    case idDown: ArrowCommand(shiftDown); break;
    case idFlipTopBottom:
    case idFlipLeftRight:
    case idCopy:
    case idPaste:
      BlockCommand(id);
      break;
    case idSave: SaveCommand(); break;
    case idLoad: LoadWithRetry(); break;
    case idViewMode:
      viewMode = viewMode >= 2 ? 0 : viewMode + 1;
      InvalidateRect(hwndMain, nullptr, TRUE);  // painted by the next paint message
      break;
    case idAnim:
    case idAnimAdd:
    case idAnimClear:
      AnimCommand(id);
      break;
    case idMap: ModeCommand(); break;
    case idCSource:
      if (FileDialog(true, cFileName, cFilter)) ShowReport(WriteCSource(cFileName));
      break;
    case idChrData:
      if (FileDialog(true, datFileName, datFilter)) ShowReport(WriteChrData(datFileName));
      break;
    default:
      break;  // ids above 36, the hex panel's 255 among them
  }
}
