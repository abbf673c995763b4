// The window layer the editor is written against: a small Win32-shaped API of our own.
// It holds exactly the calls the editor makes. The shared part (platform/*.cpp) keeps the message
// queue, the window and control records and a pixel-exact software raster; a backend (platform/qt
// for the real program, platform/headless for tests) shows the windows and feeds input.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- basic types -------------------------------------------------------------------------------

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uintptr_t WPARAM;
typedef uintptr_t UINT_PTR;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t COLORREF;  // 0x00BBGGRR

struct Window;
struct DeviceContext;
struct GdiObject;
struct DropRecord;
typedef Window* HWND;
typedef DeviceContext* HDC;
typedef GdiObject* HGDIOBJ;
typedef GdiObject* HPEN;
typedef GdiObject* HBRUSH;
typedef DropRecord* HDROP;
typedef void* HINSTANCE;
typedef void* HMENU;  // a menu; for a child window: its control id
typedef void* HICON;
typedef void* HCURSOR;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
  LONG x, y;
};

struct RECT {
  LONG left, top, right, bottom;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// WM_GETMINMAXINFO: the window procedure fills in the smallest outer size the user may give it.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the DIB header is 40 bytes");
static_assert(sizeof(BITMAPINFO) == 44, "header plus the one spare colour entry");

// The file dialog record. Strings are UTF-8; the filter is a list of (description, pattern) pairs,
// each NUL-terminated, ending with an empty string. lpstrFile holds nMaxFile bytes and keeps the
// chosen path for the next use.
struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  const char* lpstrFilter;
  DWORD nFilterIndex;
  char* lpstrFile;
  DWORD nMaxFile;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
  const char* lpstrDefExt;
};

// ---- constants ---------------------------------------------------------------------------------

enum : UINT {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ENDSESSION = 0x0016,     // the session ends (SIGTERM, SIGHUP); DefWindowProc destroys the window
  WM_GETMINMAXINFO = 0x0024,  // sent once before WM_CREATE, lParam a MINMAXINFO*
  WM_KEYDOWN = 0x0100,
  // From a control: wParam its id and the notification in the high word, lParam the control.
  // From a menu item: wParam the item's id (high word 0), lParam 0.
  WM_COMMAND = 0x0111,
  WM_TIMER = 0x0113,          // wParam the timer's id
  WM_HSCROLL = 0x0114,
  // Sent (not posted) before a drop-down menu of the window's menu bar shows, so that its labels
  // and states can be brought up to date: wParam the menu, lParam's low word its place in the bar.
  WM_INITMENUPOPUP = 0x0117,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  // wParam: the wheel's turn in its high word (signed, 120 a notch, positive away from the user);
  // lParam: the pointer in client coordinates, like the other pointer messages.
  WM_MOUSEWHEEL = 0x020A,
  WM_DROPFILES = 0x0233,
  WM_USER = 0x0400,
  TBM_GETPOS = WM_USER,
  TBM_SETPOS = WM_USER + 5,
  TBM_SETRANGEMIN = WM_USER + 7,
  TBM_SETRANGEMAX = WM_USER + 8,
  EM_LIMITTEXT = 0x00C5,
};

enum : UINT {
  PM_NOREMOVE = 0,
  PM_REMOVE = 1,
};

enum : DWORD {
  WS_OVERLAPPEDWINDOW = 0x00CF0000,
  WS_CHILD = 0x40000000,
  WS_VISIBLE = 0x10000000,
  WS_VSCROLL = 0x00200000,
  WS_HSCROLL = 0x00100000,
  BS_PUSHBUTTON = 0x0000,
  ES_MULTILINE = 0x0004,
  ES_AUTOVSCROLL = 0x0040,
  ES_AUTOHSCROLL = 0x0080,
  ES_WANTRETURN = 0x1000,
  CS_VREDRAW = 0x0001,
  CS_HREDRAW = 0x0002,
};

enum : UINT {
  OFN_OVERWRITEPROMPT = 0x0002,
  OFN_HIDEREADONLY = 0x0004,
  MB_OK = 0x0000,
  MB_DEFBUTTON1 = 0x0000,
  MB_DEFBUTTON2 = 0x0100,
  MB_DEFBUTTON3 = 0x0200,
  IDOK = 1,
  IDCANCEL = 2,
  IDYES = 6,
  IDNO = 7,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  SW_SHOWDEFAULT = 10,
  PS_SOLID = 0,
  WHITE_BRUSH = 0,
  DIB_RGB_COLORS = 0,
  SRCCOPY = 0x00CC0020,
  BI_RGB = 0,
  BN_CLICKED = 0,
  EN_CHANGE = 0x0300,
  TB_THUMBTRACK = 5,
};

// Menu items: what AppendMenu and ModifyMenu make, and how an item is named (by its command id,
// searched in the drop-down menus too, or by its place in the menu).
enum : UINT {
  MF_STRING = 0x0000,
  MF_ENABLED = 0x0000,
  MF_BYCOMMAND = 0x0000,
  MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002,
  MF_POPUP = 0x0010,
  MF_BYPOSITION = 0x0400,
  MF_SEPARATOR = 0x0800,
};

enum : DWORD {
  QS_ALLINPUT = 0x04FF,
  WAIT_OBJECT_0 = 0,
  WAIT_TIMEOUT = 258,
  WAIT_FAILED = 0xFFFFFFFF,
  INFINITE = 0xFFFFFFFF,
};

const int CW_USEDEFAULT = (int)0x80000000;
#define IDI_APPLICATION ((const char*)32512)
#define IDC_ARROW ((const char*)32512)

inline WORD LOWORD(uintptr_t v) { return (WORD)(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return (WORD)((v >> 16) & 0xFFFF); }
inline int GET_X_LPARAM(LPARAM l) { return (int)(int16_t)(l & 0xFFFF); }
inline int GET_Y_LPARAM(LPARAM l) { return (int)(int16_t)((l >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(int lo, int hi) { return (LPARAM)(((uint32_t)(uint16_t)lo) | ((uint32_t)(uint16_t)hi << 16)); }
inline COLORREF RGB(int r, int g, int b) { return (COLORREF)((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }

// ---- window manager ----------------------------------------------------------------------------

WORD RegisterClass(const WNDCLASS* wc);
// menuOrId: a child's control id; a top-level window's menu bar (null for none), as SetMenu.
HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ShowWindow(HWND hwnd, int showCmd);
BOOL UpdateWindow(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void PostQuitMessage(int exitCode);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL WaitMessage();
// With no handles (count 0): waits until a message is pending or the time is up. Returns
// WAIT_OBJECT_0 + count for a message, WAIT_TIMEOUT when the time ran out.
DWORD MsgWaitForMultipleObjects(DWORD count, const void* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetWindowText(HWND hwnd, const char* text);
BOOL EnableWindow(HWND hwnd, BOOL enable);
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// A question with two answers, labelled okLabel and cancelLabel: IDOK for the first, IDCANCEL for
// the second (also Escape or closing the box). type MB_DEFBUTTON2 makes the second the default.
int MessageBoxButtons(HWND owner, const char* text, const char* caption, const char* okLabel,
                      const char* cancelLabel, UINT type);
// A question with three answers, labelled yesLabel, noLabel and cancelLabel: IDYES, IDNO, and
// IDCANCEL for the third (also Escape or closing the box). type MB_DEFBUTTON2 or MB_DEFBUTTON3
// makes the second or the third the default.
int MessageBoxChoice(HWND owner, const char* text, const char* caption, const char* yesLabel,
                     const char* noLabel, const char* cancelLabel, UINT type);
// The state of a key as of the message last taken from the queue: negative while it was down.
// Only VK_CONTROL and VK_SHIFT are known.
short GetKeyState(int virtualKey);
// A WM_TIMER with the id every interval milliseconds, to the window; the same id replaces it.
UINT SetTimer(HWND hwnd, UINT id, UINT intervalMs, void* unused);
BOOL KillTimer(HWND hwnd, UINT id);
BOOL GetCursorPos(POINT* pt);
// pt, a point of the window's client area, in screen coordinates.
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ClipCursor(const RECT* screenRect);
HICON LoadIcon(HINSTANCE instance, const char* name);
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF gives the number of files; otherwise the length of path `index` (without NUL),
// copied into buf when buf is given and size is large enough (never cut: too small copies nothing).
UINT DragQueryFile(HDROP drop, UINT index, char* buf, UINT size);
void DragFinish(HDROP drop);
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD GetTickCount();

// ---- menus -------------------------------------------------------------------------------------

// An empty menu bar (CreateMenu) or drop-down menu (CreatePopupMenu).
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys a menu and the drop-down menus in it; a window destroys its own menu bar with itself.
BOOL DestroyMenu(HMENU menu);
// Appends an item: MF_STRING with its command id and label, MF_POPUP with the drop-down menu in
// idOrPopup and its title, or MF_SEPARATOR; MF_GRAYED shows it greyed, and a greyed item cannot
// be chosen. The text after a tab is the item's shortcut ("保存\tCtrl+S"), shown on the right;
// the menu only shows it: the key itself reaches the window as its WM_KEYDOWN.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text);
// Replaces an item (MF_BYCOMMAND or MF_BYPOSITION) by one made as AppendMenu makes it; a drop-down
// menu's item stays one (MF_POPUP with the same menu).
BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrPopup, const char* text);
// enable: MF_ENABLED or MF_GRAYED, with MF_BYCOMMAND or MF_BYPOSITION. The item's state before,
// (UINT)-1 when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
// Gives a top-level window its menu bar (null takes it away; the menu it had is not destroyed).
// The bar lies above the client area, which keeps its size: the window grows by the bar. Choosing
// an item posts WM_COMMAND with its id to the window; WM_INITMENUPOPUP comes before a drop-down
// menu shows. Alt and F10 open the bar's first menu while the window itself has the keyboard (not
// while an edit control has it).
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
// A modal window titled title that shows text (UTF-8, lines ending in \n) for reading, with a
// button that closes it; returns once it is closed.
BOOL ShowTextWindow(HWND owner, const char* title, const char* text);
// The program's version as its entry gave it ("1.0.0"); "" when none was given.
const char* GetProgramVersion();

// ---- graphics into a window's framebuffer ------------------------------------------------------

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ GetStockObject(int object);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL TextOut(HDC hdc, int x, int y, const char* text, int length);  // UTF-8, length in bytes
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

// The program's entry, defined by the editor and called by the backend's main().
int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCmd);
