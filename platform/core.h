// Inside the window layer: the window and control records, the message queue and the hooks that
// a backend implements. The editor never includes this file; backends and the shared core do.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/win.h"

enum WindowKind { kindMain, kindButton, kindEdit, kindTrackbar };

struct Menu;

// One item of a menu: a command (its id and label), a drop-down menu (its title) or a separator.
struct MenuItem {
  UINT flags = 0;          // MF_GRAYED, MF_POPUP, MF_SEPARATOR
  UINT id = 0;             // a command's id
  std::string text;        // label (UTF-8), the shortcut after a tab
  Menu* popup = nullptr;   // MF_POPUP: the drop-down menu
  void* native = nullptr;  // the backend's object for this item
};

// A menu bar or a drop-down menu.
struct Menu {
  bool bar = false;           // made by CreateMenu
  std::vector<MenuItem> items;
  Window* window = nullptr;   // a bar: the window it is given to
  Menu* parent = nullptr;     // a drop-down menu: the menu that holds it
  void* native = nullptr;     // the backend's object for this menu
};

struct Window {
  WindowKind kind = kindMain;
  std::string className;
  std::string text;              // title, label or edit text (UTF-8)
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;  // children: client position and size in the parent
  int id = 0;                    // control id of a child
  Window* parent = nullptr;
  WNDPROC proc = nullptr;        // main window: its class's procedure
  bool visible = false;
  bool enabled = true;
  bool acceptsDrops = false;
  int minWidth = 0, minHeight = 0;  // main window: the smallest outer size (WM_GETMINMAXINFO)
  Menu* menu = nullptr;          // main window: its menu bar, null for none
  // main window
  std::vector<uint32_t> framebuffer;  // client area, 0x00RRGGBB, row-major from the top
  int fbWidth = 0, fbHeight = 0;     // never more than framebufferMaxSide: beyond is background
  // What the paints changed since the backend last showed the framebuffer: one byte for each
  // block of changeBlock x changeBlock pixels, set where a write gave a pixel another value
  // (blockTouched, its pixels as they were kept in `before`), or where it counts as changed
  // whatever it holds (blockChanged: a new framebuffer, or more touched blocks than are kept).
  std::vector<uint8_t> changed;
  // For a block still touched once the unchanged ones are dropped: the first changed column of
  // its pixels (low four bits) and the last (high four bits), so that a view whose edge does not
  // fall on a block's edge is pushed to its edge, not to the block's.
  std::vector<uint8_t> changedColumns;
  int changedWide = 0;               // blocks in a row
  bool anyChanged = false;
  // The blocks touched since the backend last showed the framebuffer, each with its pixels as
  // shown then: a block a paint draws over twice (a picture, then a line over it) that ends as
  // it was is no change.
  std::vector<uint32_t> touchedBlocks;   // block indexes, in the order first touched
  std::vector<uint32_t> before;          // changeBlock * changeBlock pixels for each of them
  bool invalid = false;          // a WM_PAINT is due
  // What it paints: the invalidated rectangles, up to dueLimit of them apart; one more joins them
  // all into their bounding rectangle.
  RECT dueRects[4] = {};
  int dueCount = 0;
  bool eraseDue = false;         // the next BeginPaint fills the background first
  uint32_t background = 0xFFFFFF;
  // trackbar
  int rangeMin = 0, rangeMax = 100, pos = 0;
  // edit control
  int textLimit = 30000;
  void* native = nullptr;        // the backend's object for this window
};

struct DropRecord {
  std::vector<std::string> paths;
};

// All windows that exist, main window first.
extern std::vector<Window*> platformWindows;
// All menus that exist.
extern std::vector<Menu*> platformMenus;
// The pointer confinement in screen coordinates; active only while clipActive.
extern bool clipActive;
extern RECT clipRect;

// The largest framebuffer side: a larger client area shows its extra part as background, with
// nothing allocated for it (the window draws nothing that far out).
const int framebufferMaxSide = 4096;
// The bounding rectangle of two rectangles.
inline RECT JoinedRect(const RECT& a, const RECT& b) {
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// How many invalidated rectangles a window keeps apart before it joins them.
const int dueLimit = 4;
// The side of the blocks in which the changes of a paint are recorded.
const int changeBlock = 4;
// A block's record: untouched, touched (its former pixels kept), or changed whatever it holds.
enum { blockUntouched = 0, blockTouched = 1, blockChanged = 2 };
// The most blocks whose former pixels are kept between two showings: the map view's 4096 and as
// many again as the lines and texts over it take (at most 340 KiB, only while a paint touches
// that many); a paint that touches more has the rest count as changed.
const size_t touchedBlocksKept = 5120;

// The rectangles of the framebuffer that changed since the last call (right and bottom
// exclusive, merged where they line up), and the record cleared. Backends call it when they
// show a paint, to push only those.
std::vector<RECT> PlatformTakeChanges(Window* w);
// Gives the framebuffer a client size (capped at framebufferMaxSide), keeping what fits and
// filling the rest with the background; everything counts as changed.
void PlatformSizeFramebuffer(Window* w, int width, int height);

// Called by backends when input arrives.
void PlatformPostPointer(Window* w, UINT msg, int x, int y);  // client coordinates, clamped
// WM_KEYDOWN, with whether Ctrl and Shift were held.
void PlatformPostKey(Window* w, int virtualKey, bool ctrl, bool shift = false);
void PlatformPostWheel(Window* w, int delta, int x, int y);   // WM_MOUSEWHEEL at a client point
void PlatformResizeClient(Window* w, int width, int height);
void PlatformPostDrop(Window* w, const std::vector<std::string>& paths);
bool PlatformMessagePending();   // a queued message or a due WM_PAINT
Window* PlatformMainWindow();
// The window whose menu bar holds the menu (itself or through its drop-down menus); null for none.
Window* PlatformMenuWindow(Menu* m);
// The place of a drop-down menu among its parent's items; -1 for a bar or a menu not held.
int PlatformMenuPlace(Menu* m);
// Sends WM_INITMENUPOPUP for a drop-down menu about to show, to the window that shows it.
void PlatformInitMenuPopup(Menu* m);
// What the user's choice of an item does: for an enabled command, WM_COMMAND with its id is posted
// to the window that shows the menu. False when the item cannot be chosen.
bool PlatformChooseMenuItem(Menu* m, int index);

// ---- implemented by each backend ---------------------------------------------------------------

void BackendCreateWindow(Window* w);     // after the record is filled in, before WM_CREATE
void BackendDestroyWindow(Window* w);
void BackendShowWindow(Window* w, int showCmd);
void BackendTextChanged(Window* w);      // title, label or edit text changed
void BackendTrackbarChanged(Window* w);  // range or position changed
void BackendEnableChanged(Window* w);
// The window's menu bar was given, replaced or taken away (w->menu; the records of a bar taken
// away have their native objects forgotten).
void BackendMenuChanged(Window* w);
// In a menu that a window shows: an item was appended, is about to be taken out (a drop-down menu
// destroyed), or changed its label, state, id or kind.
void BackendMenuItemAdded(Menu* m, int index);
void BackendMenuItemRemoved(Menu* m, int index);
void BackendMenuItemChanged(Menu* m, int index);
// A modal window that shows a text for reading, until the user closes it.
void BackendTextWindow(Window* owner, const std::string& title, const std::string& text);
// The program's version as its entry gave it; "" when none was given.
std::string BackendProgramVersion();
void BackendPresent(Window* w);          // the framebuffer was painted
// Draws the glyphs of a UTF-8 text drawn at (x, y) of the window in black into box, the text's
// white box of TextPixelWidth(text) x textLineHeight pixels (0x00RRGGBB, rows of that width); the
// core then copies the box into the framebuffer.
void BackendDrawGlyphs(Window* w, int x, int y, const std::string& text, uint32_t* box);
// Handles waiting platform events (which may queue messages). waitMs 0: do not wait; > 0: wait
// up to that long for a message when none is waiting; < 0: wait until one arrives.
void BackendPoll(int waitMs);
void BackendMessageBox(Window* owner, const std::string& text, const std::string& title);
// A question with two or three buttons, labels in order: the index of the button chosen; the last
// is also the answer of Escape and of closing the box. defaultIndex is the default button.
int BackendQuestion(Window* owner, const std::string& text, const std::string& title,
                    const std::vector<std::string>& labels, int defaultIndex);
BOOL BackendFileDialog(OPENFILENAME* ofn, bool save);
POINT BackendClientOrigin(Window* w);   // screen position of client (0, 0)
POINT BackendCursorPos();
void BackendClipCursor(const RECT* screenRect);  // null releases
DWORD BackendTickCount();

// Text metrics shared by every backend: half-width characters 7 pixels, others 14, line 15.
const int textLineHeight = 15;
int TextPixelWidth(const std::string& utf8);
