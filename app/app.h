// The application window: start-up, the window procedure and message loop, painting of the
// window with its status texts and panels, pointer and keyboard input, button commands and the
// file dialogs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win.h"
#include "state/report.h"

// ---- window and controls -----------------------------------------------------------------------

extern HWND hwndMain;          // the main window
extern HWND hwndTrackbar;      // the interval trackbar
extern HWND hwndHexPanel;      // the hex panel (edit control)
extern uint8_t* toolStripBlock;// DibBuffer of the tool strip picture; null until made
extern int8_t viewMode;        // sheet-view clipping: 0 whole, 1 top-left 224 x 144, 2 144 x 224
extern int32_t dragActive;     // 1 from a left press in the view area until the release
extern std::string dropPath;   // path of the file dropped last
extern int32_t wheelRest;      // wheel turn over the view area not yet a whole notch
// The file named on the command line, opened at start in place of data.bmp (a .map file as the
// map); empty for none. WinMain takes it from its command line.
extern std::string startupFile;

// Control ids (the trackbar has id 0 too, but reports through WM_HSCROLL), then the commands
// that only the menu has.
enum {
  idUndo = 0, idZoomOut = 1, idZoomIn = 2, idGrid = 3,
  idLeft = 4, idRight = 5, idUp = 6, idDown = 7,
  idFlipTopBottom = 8, idFlipLeftRight = 9, idCopy = 10, idPaste = 11,
  idSave = 12, idLoad = 13, idViewMode = 14, idPalSwap0 = 15,
  idAnim = 31, idAnimAdd = 32, idAnimClear = 33, idMap = 34, idCSource = 35, idChrData = 36,
  idTrackbar = 0, idHexPanel = 255,
  idSaveFile = 40, idSaveAs = 41, idUndoStep = 42, idRedoStep = 43,
  idQuit = 44, idKeyHelp = 45, idAbout = 46,
  idPaletteRead = 47, idPaletteWrite = 48,
};

// ---- start-up and loop -------------------------------------------------------------------------

HWND CreateMainWindow(int showCmd);   // registers the class, creates, shows and updates it
// One turn of the message loop: 1 a message was handled, 0 idle (AnimTick ran when playing),
// -1 the quit message arrived (its code in *exitCode).
int MessageLoopStep(int* exitCode);
int RunMessageLoop();                  // until the quit message; returns its code
int AnimTick();                        // AnimStep at the window layer's tick count
uint32_t AnimMsUntilTick();            // AnimMsUntilStep at the window layer's tick count
LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void SyncViewRect();
void AllocToolStrip();
void ShowHexPanel();                   // sets the whole of textBuf as the panel's text
void Repaint(BOOL erase);              // invalidate the whole client area and paint at once

// The refreshes that follow a change, done in this order by Refresh: the magnifier re-rendered
// (nothing in map mode), the hex text of the view block or of the map window rebuilt and shown,
// the window repainted (with or without erasing first). refreshModeView is the magnifier in sheet
// mode and the map's hex text in map mode: what a drawing step changes.
enum {
  refreshMagnifier = 1, refreshSheetHex = 2, refreshMapHex = 4, refreshModeView = 8,
  refreshPaint = 16, refreshErase = 32,
};
void Refresh(int what);
// Two more refreshes, after a change of the sheet (pixels, palette, selection, grid) or of the
// map: the hex text of the view block, or of the map window, rebuilt when the panel shows it
// (before its first text, when it is the current mode's view), unless a text is rebuilt anyway.
const int refreshSheetShown = 64, refreshMapShown = 128;
// What the panel's text was last built from: set by Refresh, cleared by any other ShowHexPanel.
enum { hexShowsNothing = 0, hexShowsSheet = 1, hexShowsMap = 2 };
extern int32_t hexPanelShows;
// After a pen step in sheet mode changed pixels inside the box x0..x1 x y0..y1 (inclusive): the
// magnifier rows and the parts of the window that show them only.
void RefreshSheetBox(int x0, int y0, int x1, int y1);
// After a map paint step: the map window rendered again, and only the cells of the view that
// changed since its last paint and the mode line (the cell under the pointer) are painted.
void RefreshMapCells();
// After the map cursor moved without a button: only the mode line is painted.
void RefreshMapCursor();
// The cells the map view showed at the last paint that covered them (column-major, as map_data),
// its origin and zoom; set after a whole repaint in map mode and after RefreshMapCells, and
// mapViewPaintedZoom 0 (nothing known) at window creation.
extern uint8_t mapViewPainted[16384];
extern int32_t mapViewPaintedX, mapViewPaintedY, mapViewPaintedZoom;
// A reader's or writer's refusal as the message box it has always been; nothing when it was done.
void ShowReport(const Report& report);
// The application's own state back to its values at program load (the tool strip freed).
void ResetAppState();

// ---- painting ----------------------------------------------------------------------------------

void PaintMainWindow(HWND hwnd);       // the WM_PAINT composition
void DrawStatusTexts(HDC dc);
void DrawMapView(HDC dc);              // the map window's picture in the view area
void DrawAnimFrame(HDC dc);            // the shown frame in the preview (an empty one: nothing)
void RepaintAnimation();               // after a playback step: the preview, when it would change
extern int32_t animIndexDrawn;         // the frame counter's value the last paint showed, -1 none
void DrawPanels(HDC dc, int x0, int x1, int y0, int y1, uint32_t colour);

// ---- input and commands ------------------------------------------------------------------------

void OnLButtonDown(LPARAM lParam);
void OnMouseMove(LPARAM lParam);
void OnLButtonUp(LPARAM lParam);
void OnRButtonDown(LPARAM lParam);
void OnMouseWheel(WPARAM wParam, LPARAM lParam);  // over the view area: zoom in or out a notch
int OnKeyDown(WPARAM wParam);          // 1 handled, 0 not a key of the editor
void OnCommand(WPARAM wParam);
void ArrowCommand(int dir);            // arrow key or button: shift the block or scroll the map
void ZoomCommand(int in);              // zoom key or button: magnifier or map window
void ModeCommand();                    // the M key or the MAP button: sheet mode <-> map mode

// ---- history -----------------------------------------------------------------------------------

void UndoStepCommand();                // Ctrl+Z: the newest step of the current mode's history back
void RedoStepCommand();                // Ctrl+Y, Ctrl+Shift+Z: the step taken back last done again
// The name of the step that Ctrl+Z would take back, or Ctrl+Y do again ("塗りつぶし", "ペン", ...);
// "" when there is none.
const char* UndoStepName();
const char* RedoStepName();
// After LOAD, a drop or a restored copy: what the read changed becomes a step of that kind (of
// the history of the sheet, the map or both), and the panel shows its text anew.
void RecordReadStep(int kind);
void SetFileDialogDefaults();          // the fixed fields of fileDialog, before every message
// Ctrl+S and the menu's 保存: the current mode's work to the file it was last read from or saved
// to, without a dialog (the sheet as the 16-colour bitmap or PNG its name asks for, the map as its
// map file); through the save dialog when there is no such file yet, or when saving would not give
// that file back (a sheet read from a 24- or 8-bit bitmap, say, is never overwritten by its
// 16-colour reduction).
void SaveFileCommand();
// Ctrl+Shift+S and 名前を付けて保存: the current mode's work through the save dialog, as SAVE.
void SaveAsCommand();
// One part saved as SaveFileCommand saves it (dialog 0) or through the dialog (dialog 1). 1 when
// it was saved (what was saved is kept, its recovery copy goes); 0 when the write failed (its
// message shown) or the dialog was cancelled.
int SaveSheetWork(int dialog);
int SaveMapWork(int dialog);
// Before unsaved work of parts (changeSheet | changeMap of app/session.h) is lost: when any of
// them has unsaved changes, asks "保存していない変更があります（シート）。保存しますか？" with 保存,
// 保存しない and キャンセル. 1 to go on: nothing unsaved, 保存しない, or 保存 and every changed part
// saved; 0 to leave everything as it was: キャンセル, Escape, the question closed, a save failed or
// cancelled.
int AskToSave(int parts);
// The close request: 1 when the window may close (AskToSave of both parts).
int ConfirmClose();

extern OPENFILENAME fileDialog;        // the one dialog record shared by every file dialog
const int pathBufSize = 4097;          // a whole Linux path and its NUL
extern char bmpFileName[pathBufSize];  // bitmap open and save
extern char mapFileName[pathBufSize];  // map open and save
extern char cFileName[pathBufSize];    // C source save
extern char datFileName[pathBufSize];  // character data save

// ---- the menu bar (app/menu.cpp) ---------------------------------------------------------------

HMENU CreateMainMenu();                // the main window's menu bar, from the menu table
// WM_INITMENUPOPUP: the labels and states of the drop-down menu at place in the bar.
void InitMenuPopup(HMENU popup, int place);
// パレットを読み込む and パレットを書き出す (app/palette_commands.cpp): 1 handled, 0 not one of them.
int PaletteFileCommand(int id);
// The open (save 0) or save dialog with the path buffer and the filter given; TRUE when chosen.
BOOL FileDialog(bool save, char* path, const char* filter);
int MenuCommand(int id);               // a command only the menu has: 1 handled, 0 not one of them
// The label of 元に戻す or やり直し naming its step ("元に戻す: 塗りつぶし"), the command alone
// when there is no step.
std::string StepItemText(const char* command, const char* step);
// The saving's commands that the menu calls.
void SaveFileCommand();                // 保存
void SaveAsCommand();                  // 名前を付けて保存
