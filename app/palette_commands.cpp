// The palette files of the パレット menu: パレットを読み込む reads a JASC-PAL, GIMP, Paint.NET,
// Adobe colour table or hex list file into the sixteen entries, every pixel keeping its index (one
// step of the sheet's history); パレットを書き出す writes the sixteen entries in the kind the
// file's extension names. A refused file leaves everything as it was and says why, with the line
// of a text file where it went wrong.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "edit/edit.h"
#include "sheet/palette_files.h"
#include "sheet/sheet.h"

// Every kind in one filter first (the open dialog starts on it), then each kind on its own.
static const char paletteFilter[] =
    "パレット(*.pal *.gpl *.txt *.act *.hex)\0*.pal;*.gpl;*.txt;*.act;*.hex\0"
    "JASC-PAL(*.pal)\0*.pal\0"
    "GIMPパレット(*.gpl)\0*.gpl\0"
    "Paint.NETパレット(*.txt)\0*.txt\0"
    "Adobeカラーテーブル(*.act)\0*.act\0"
    "カラーコード一覧(*.hex)\0*.hex\0";
// The save dialog lists the kinds alone, so that a bare name takes the chosen kind's extension.
static const char paletteSaveFilter[] =
    "JASC-PAL(*.pal)\0*.pal\0"
    "GIMPパレット(*.gpl)\0*.gpl\0"
    "Paint.NETパレット(*.txt)\0*.txt\0"
    "Adobeカラーテーブル(*.act)\0*.act\0"
    "カラーコード一覧(*.hex)\0*.hex\0";

static char paletteFileName[pathBufSize];  // palette read and write, kept between uses

static void ReadPaletteCommand() {
  if (!FileDialog(false, paletteFileName, paletteFilter)) return;
  PaletteColours colours;
  Report r = ReadPaletteFile(paletteFileName, &colours);
  if (r.result != 1) {
    std::string text = ReportMessage(r);
    if (colours.line) text += "\n" + std::to_string(colours.line) + "行目";
    MessageBox(hwndMain, text.c_str(), ReportTitle(r), MB_OK);
    return;
  }
  ApplyPaletteColours(colours);
  RecordStep(stepPaletteFile);
  Refresh(refreshMagnifier | (mapMode ? refreshMapShown : refreshSheetShown) | refreshPaint);
  if (colours.total > 16) {
    Report note = Refused(faultPaletteOverSixteen);
    std::string text = std::string(ReportText(note)) + "\n（ファイルの色は" + std::to_string(colours.total) + "色）";
    MessageBox(hwndMain, text.c_str(), ReportTitle(note), MB_OK);
  }
}

static void WritePaletteCommand() {
  if (FileDialog(true, paletteFileName, paletteSaveFilter)) ShowReport(WritePaletteFile(paletteFileName));
}

int PaletteFileCommand(int id) {
  if (id != idPaletteRead && id != idPaletteWrite) return 0;
  if (!chrSheetBlock) return 1;
  if (dragActive) RecordGestureStep();  // a gesture still going is a step of its own first
  if (id == idPaletteRead)
    ReadPaletteCommand();
  else
    WritePaletteCommand();
  return 1;
}
