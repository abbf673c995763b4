// The main window: its class and procedure, start-up with the two start-up files (or the file
// named on the command line), the menu bar and the child controls, the view-rectangle
// normalisation before every message, the trackbar, dropped files and shut-down.
#include <limits.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "anim/anim.h"
#include "app/app.h"
#include "app/layout.h"
#include "app/session.h"
#include "edit/edit.h"
#include "export/export.h"
#include "map/map.h"
#include "map/tiled.h"
#include "sheet/sheet.h"

static const char* const mainClassName = "CWindow";
static const char* const mainTitle = "ドッタリオ";
static const int outerWidth = 640, outerHeight = 480;  // the window's first size, also its smallest

// ---- helpers shared by the handlers ------------------------------------------------------------

void SyncViewRect() { KeepViewInSheet(); }

void AllocToolStrip() {
  FreeDibBuffer(&toolStripBlock);
  toolStripBlock = AllocDibBuffer(sheetWidth, sheetHeight, sheetWidth * sheetHeight);
}

// ---- start-up files ----------------------------------------------------------------------------

// The start-up file's path: the working directory's copy, else the one installed beside the
// program (build tree, or share/dottario after install). Empty when there is none.
static std::string StartupFilePath(const char* name) {
  if (access(name, F_OK) == 0) return name;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = 0;
  std::string dir(exe);
  dir.erase(dir.rfind('/'));
  for (std::string candidate : {dir + "/" + name, dir + "/../share/dottario/" + name})
    if (access(candidate.c_str(), F_OK) == 0) return candidate;
  return "";
}

static void StartupFileMissing(const char* name, const char* fallback) {
  char text[512];
  snprintf(text, sizeof text, "%sを読み込めませんでした。%sで起動します。", name, fallback);
  MessageBox(hwndMain, text, "エラー", MB_OK);
}

// A start-up read: the reader's own message first when it refuses the file.
static bool StartupRead(const std::string& path, int sheetRead) {
  if (path.empty()) return false;
  Report r = LoadBitmapFile(path.c_str(), sheetRead);
  ShowReport(r);
  return r.result == 1;
}

// The file named on the command line, read as LOAD reads it: a .map, .tmj or .tmx file into the
// map, which is then shown in map mode, any other file into the sheet as LOAD reads it (a picture,
// a C source with its map, character data). A refusal shows the reader's message and
// the start goes on without it; a file read is remembered for the next LOAD and SAVE, as LOAD
// remembers it. 1 when the sheet was read, so that data.bmp is not needed.
static int OpenStartupFile() {
  if (startupFile.empty()) return 0;
  const char* path = startupFile.c_str();
  size_t n = startupFile.size();
  bool isMap = (n >= 4 && strcasecmp(path + n - 4, ".map") == 0) || TiledMapKind(path) != tiledNone;
  Report r = isMap ? ReadMapAs(path) : LoadSheetOrExport(path);
  ShowReport(r);
  if (r.result != 1) return 0;
  snprintf(isMap ? mapFileName : bmpFileName, pathBufSize, "%s", path);
  if (isMap) {
    NoteMapKept(path);
    ToggleMapMode();
    return 0;
  }
  NoteSheetKept(path, sheetReadForm);  // the title names it
  return 1;
}

static void LoadStartupFiles() {
  std::string toolPath = StartupFilePath("tool.tpt");
  if (!StartupRead(toolPath, 0)) {
    StartupFileMissing("tool.tpt", "空のツール欄");
    MakeBlankSheet(toolStripWidth, toolStripHeight);
  }
  AllocToolStrip();
  memcpy(DibPixels(toolStripBlock), ChrSheet, 4 * (size_t)sheetWidth * sheetHeight);
  if (OpenStartupFile()) return;
  std::string dataPath = StartupFilePath("data.bmp");
  if (!StartupRead(dataPath, 1)) {
    StartupFileMissing("data.bmp", "空のシート");
    MakeBlankSheet(sheetSide, sheetSide);
  }
}

// ---- child controls ----------------------------------------------------------------------------

const int trackbarMin = 100, trackbarMax = 1100, trackbarStart = 500;

static void Button(HWND parent, const ControlPlace& c) {
  CreateWindow("BUTTON", c.label, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, c.x, c.y, c.w, c.h, parent,
               (HMENU)(intptr_t)c.id, nullptr, nullptr);
}

static void CreateControls(HWND hwnd) {
  for (const ControlPlace& c : buttonsBeforeSwap) Button(hwnd, c);
  for (int k = 0; k < 16; k++)
    Button(hwnd, {" ", idPalSwap0 + k, palSwapX, palSwapY + palSwapSide * k, palSwapSide, palSwapSide});
  for (const ControlPlace& c : buttonsAfterSwap) Button(hwnd, c);

  const ControlPlace& t = trackbarPlace;
  hwndTrackbar = CreateWindow("msctls_trackbar32", "", WS_CHILD | WS_VISIBLE, t.x, t.y, t.w, t.h, hwnd,
                              (HMENU)(intptr_t)t.id, nullptr, nullptr);
  SendMessage(hwndTrackbar, TBM_SETRANGEMIN, TRUE, trackbarMin);
  SendMessage(hwndTrackbar, TBM_SETRANGEMAX, TRUE, trackbarMax);
  SendMessage(hwndTrackbar, TBM_SETPOS, TRUE, trackbarStart);
  EnableWindow(hwndTrackbar, TRUE);

  hwndHexPanel = CreateWindow("EDIT", "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                  ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
                              hexPanelPlace.x, hexPanelPlace.y, hexPanelPlace.w, hexPanelPlace.h, hwnd,
                              (HMENU)(intptr_t)hexPanelPlace.id, nullptr, nullptr);
  SendMessage(hwndHexPanel, EM_LIMITTEXT, textBufSize, 0);
  snprintf(textBuf, textBufSize, "%s", " ");
  ShowHexPanel();
  if (!startupFile.empty()) Refresh(refreshSheetShown | refreshMapShown);  // the named file's view
}

// ---- message handlers --------------------------------------------------------------------------

static LRESULT OnCreate(HWND hwnd) {
  hwndMain = hwnd;
  LoadStartupFiles();
  SelectAfterSheetRead();
  AllocMagnifier();
  RenderMagnifier(viewX0, viewY0, magZoom);
  AllocUndoBuffer();
  CreateControls(hwnd);
  StartSession();
  return DefWindowProc(hwnd, WM_CREATE, 0, 0);
}

static void OnDestroy() {
  ClipCursor(nullptr);
  CloseRecovery();
  FreeDibBuffer(&chrSheetBlock);
  ChrSheet = nullptr;
  FreeDibBuffer(&magnifierBlock);
  FreeDibBuffer(&undoBlock);
  FreeDibBuffer(&toolStripBlock);
  FreeDibBuffer(&mapViewBlock);
  FreeDibBuffer(&animPreviewBlock);
  hwndMain = hwndTrackbar = hwndHexPanel = nullptr;
  PostQuitMessage(0);
}

static void OnHScroll() {
  animInterval = (int32_t)SendMessage(hwndTrackbar, TBM_GETPOS, 0, 0);
  Refresh(refreshPaint);
}

static void OnDropFiles(HDROP drop) {
  // Only the first file counts; its path is taken whole, however long. It is read as
  // LOAD reads it (a C source brings its map too). Unsaved changes of what it replaces are asked
  // about first; キャンセル drops nothing.
  UINT length = DragQueryFile(drop, 0, nullptr, 0);
  dropPath.assign(length, '\0');
  DragQueryFile(drop, 0, dropPath.data(), length + 1);
  if (!AskToSave(changeSheet | (IsCSourceFile(dropPath.c_str()) ? changeMap : 0))) {
    DragFinish(drop);
    return;
  }
  Report r = LoadSheetOrExport(dropPath.c_str());
  ShowReport(r);
  if (r.result == 1) NoteSheetKept(dropPath.c_str(), sheetReadForm);
  SelectAfterSheetRead();
  RecordReadStep(stepLoad);
  RenderMagnifier(viewX0, viewY0, magZoom);
  DragFinish(drop);
  Repaint(TRUE);
}

// The close request: with unsaved changes only once they are saved or the user lets them go; the
// recovery copies go.
static void OnClose(HWND hwnd) {
  if (!ConfirmClose()) return;
  RemoveRecovery();
  DestroyWindow(hwnd);
}

static LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate(hwnd);
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_PAINT:
      PaintMainWindow(hwnd);
      return 0;
    case WM_COMMAND:
      if (!MenuCommand(LOWORD(wParam))) OnCommand(wParam);
      return 0;
    case WM_INITMENUPOPUP:
      InitMenuPopup((HMENU)wParam, LOWORD(lParam));
      return 0;
    case WM_HSCROLL:
      OnHScroll();
      return 0;
    case WM_DROPFILES:
      OnDropFiles((HDROP)wParam);
      return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam)) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
      OnLButtonDown(lParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(lParam);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(lParam);
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(lParam);
      return 0;
    case WM_MOUSEWHEEL:
      OnMouseWheel(wParam, lParam);
      return 0;
    case WM_GETMINMAXINFO:
      ((MINMAXINFO*)lParam)->ptMinTrackSize = {outerWidth, outerHeight};
      return 0;
    case WM_CLOSE:
      OnClose(hwnd);
      return 0;
    case WM_ENDSESSION:
      // The program is being ended: what is unsaved is kept as recovery copies (told of nothing:
      // no question may hold up the end).
      WriteRecovery(0);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_TIMER:
      if (wParam == recoveryTimerId) WriteRecovery(1);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SyncViewRect();
  SetFileDialogDefaults();
  LRESULT result = OnMessage(hwnd, msg, wParam, lParam);
  // Whatever the message changed shows in the title's unsaved mark. Pointer moves are left out:
  // they are the most frequent message, the press that starts a stroke has already shown the
  // mark, and the release that ends it shows the title again.
  if (msg != WM_PAINT && msg != WM_TIMER && msg != WM_MOUSEMOVE) ShowTitle();
  return result;
}

// ---- start-up and the loop ---------------------------------------------------------------------

HWND CreateMainWindow(int showCmd) {
  WNDCLASS wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = mainClassName;
  RegisterClass(&wc);
  HWND hwnd = CreateWindow(mainClassName, mainTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           outerWidth, outerHeight, nullptr, CreateMainMenu(), nullptr, nullptr);
  if (!hwnd) return nullptr;
  DragAcceptFiles(hwnd, TRUE);
  ShowWindow(hwnd, showCmd);
  UpdateWindow(hwnd);
  return hwnd;
}

int AnimTick() { return AnimStep(GetTickCount()); }
uint32_t AnimMsUntilTick() { return AnimMsUntilStep(GetTickCount()); }

int MessageLoopStep(int* exitCode) {
  MSG msg;
  if (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      *exitCode = (int)msg.wParam;
      return -1;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return 1;
  }
  if (animCount != 0 && animOn != 0 && AnimTick()) RepaintAnimation();
  return 0;
}

// Sleeps until the next message, or while the animation plays until its next step is due,
// whichever comes first: the steps fall on the same ticks as if the loop kept polling.
static void WaitForWork() {
  if (!(animCount != 0 && animOn != 0)) {
    WaitMessage();
    return;
  }
  if (DWORD due = AnimMsUntilTick()) MsgWaitForMultipleObjects(0, nullptr, FALSE, due, QS_ALLINPUT);
}

int RunMessageLoop() {
  int exitCode = 0;
  for (;;) {
    int r = MessageLoopStep(&exitCode);
    if (r < 0) return exitCode;
    if (r == 0) WaitForWork();
  }
}

int WinMain(HINSTANCE, HINSTANCE, char* commandLine, int showCmd) {
  startupFile = commandLine ? commandLine : "";
  if (!CreateMainWindow(showCmd)) return 1;
  OfferRecovery();
  return RunMessageLoop();
}
