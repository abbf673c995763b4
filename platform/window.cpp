// The shared window manager: window classes, window and control records, the message queue with
// its paint and quit rules, control messages, menus, dialogs and drops. Backends show what is recorded
// here and feed input back through PostMessage and the Platform* calls.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core.h"

std::vector<Window*> platformWindows;
std::vector<Menu*> platformMenus;
bool clipActive = false;
RECT clipRect = {0, 0, 0, 0};

static std::map<std::string, WNDCLASS> classes;
static std::deque<MSG> queue;
static bool quitPosted = false;
static int quitCode = 0;
static bool ctrlOfLastMessage = false;   // GetKeyState(VK_CONTROL) as of the message last taken
static bool shiftOfLastMessage = false;  // GetKeyState(VK_SHIFT) likewise

// WM_KEYDOWN's lParam carries whether Ctrl was held in this bit (the layer's own choice).
static const LPARAM keyCtrlBit = (LPARAM)1 << 28;
static const LPARAM keyShiftBit = (LPARAM)1 << 27;

struct Timer {
  HWND hwnd;
  UINT id;
  DWORD interval, due;
};
static std::vector<Timer> timers;

static bool Alive(HWND w) {
  return w && std::find(platformWindows.begin(), platformWindows.end(), w) != platformWindows.end();
}

Window* PlatformMainWindow() {
  for (Window* w : platformWindows)
    if (w->kind == kindMain) return w;
  return nullptr;
}

// Forgets every window, menu and message without calling anyone (for a fresh start in tests).
void PlatformResetAll() {
  for (Window* w : platformWindows) delete w;
  platformWindows.clear();
  for (Menu* m : platformMenus) delete m;
  platformMenus.clear();
  classes.clear();
  queue.clear();
  timers.clear();
  quitPosted = false;
  quitCode = 0;
  ctrlOfLastMessage = false;
  clipActive = false;
}

// Windows still open when the process ends are freed before the list itself goes.
static struct ExitCleanup {
  ~ExitCleanup() { PlatformResetAll(); }
} exitCleanup;

static Menu* MenuOf(HMENU h);
static void FreeMenuTree(Menu* m);

// ---- windows -----------------------------------------------------------------------------------

WORD RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  classes[wc->lpszClassName] = *wc;
  return (WORD)classes.size();
}

HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE, void*) {
  std::string cls = className ? className : "";
  Window* w = new Window;
  w->className = cls;
  w->text = title ? title : "";
  w->style = style;
  w->parent = parent;
  if (cls == "BUTTON") {
    w->kind = kindButton;
  } else if (cls == "EDIT") {
    w->kind = kindEdit;
  } else if (cls == "msctls_trackbar32") {
    w->kind = kindTrackbar;
  } else {
    auto it = classes.find(cls);
    if (it == classes.end() || parent) {
      delete w;
      return nullptr;
    }
    w->kind = kindMain;
    w->proc = it->second.lpfnWndProc;
    // A top-level window's menu argument is its menu bar.
    Menu* bar = MenuOf(menuOrId);
    if (bar && bar->bar && !bar->window) {
      w->menu = bar;
      bar->window = w;
    }
  }
  if (w->kind != kindMain) {
    if (!Alive(parent)) {
      delete w;
      return nullptr;
    }
    w->id = (int)(intptr_t)menuOrId;
    w->visible = (style & WS_VISIBLE) != 0;
  }
  w->x = x == CW_USEDEFAULT ? 0 : x;
  w->y = y == CW_USEDEFAULT ? 0 : y;
  w->width = width;
  w->height = height;
  platformWindows.push_back(w);
  if (w->kind == kindMain) {
    // As on Win32 the procedure hears WM_GETMINMAXINFO first; the backend keeps the smallest size.
    MINMAXINFO limits = {};
    w->proc(w, WM_GETMINMAXINFO, 0, (LPARAM)&limits);
    w->minWidth = limits.ptMinTrackSize.x;
    w->minHeight = limits.ptMinTrackSize.y;
  }
  BackendCreateWindow(w);  // a main window's backend sets its client size
  if (w->kind == kindMain) {
    int width = w->fbWidth, height = w->fbHeight;
    w->fbWidth = w->fbHeight = 0;
    PlatformSizeFramebuffer(w, width, height);
    InvalidateRect(w, nullptr, TRUE);
    if (w->proc(w, WM_CREATE, 0, 0) == -1) {
      DestroyWindow(w);
      return nullptr;
    }
  }
  return w;
}

BOOL DestroyWindow(HWND hwnd) {
  if (!Alive(hwnd)) return FALSE;
  // Children first, then the window itself; the main window hears WM_DESTROY while its
  // children still exist, as the editor frees its blocks there.
  if (hwnd->kind == kindMain) hwnd->proc(hwnd, WM_DESTROY, 0, 0);
  std::vector<Window*> children;
  for (Window* c : platformWindows)
    if (c->parent == hwnd) children.push_back(c);
  for (Window* c : children) DestroyWindow(c);
  BackendDestroyWindow(hwnd);
  if (hwnd->menu) FreeMenuTree(hwnd->menu);  // the window's menu bar goes with it
  platformWindows.erase(std::find(platformWindows.begin(), platformWindows.end(), hwnd));
  queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
              queue.end());
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
               timers.end());
  delete hwnd;
  return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_DROPFILES:
      DragFinish((HDROP)wParam);
      return 0;
    case WM_CLOSE:
    case WM_ENDSESSION:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return 0;
  }
}

BOOL ShowWindow(HWND hwnd, int showCmd) {
  if (!Alive(hwnd)) return FALSE;
  BOOL was = hwnd->visible;
  hwnd->visible = true;
  BackendShowWindow(hwnd, showCmd);
  return was;
}

static bool Inside(const RECT& a, const RECT& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!Alive(hwnd) || hwnd->kind != kindMain) return FALSE;
  // The paint covers the invalidated rectangles; no rectangle is all of it. A few small ones (a
  // pen step's spots in the magnifier, the sheet view and the preview) stay apart, so that what
  // lies between them is not painted; one more than dueLimit joins them all.
  RECT all = {0, 0, framebufferMaxSide, framebufferMaxSide};
  RECT r = rect ? *rect : all;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  if (!hwnd->invalid) hwnd->dueCount = 0;
  bool covered = false;
  for (int i = 0; i < hwnd->dueCount; i++) covered |= Inside(r, hwnd->dueRects[i]);
  if (!covered && hwnd->dueCount < dueLimit) {
    hwnd->dueRects[hwnd->dueCount++] = r;
  } else if (!covered) {
    for (int i = 0; i < hwnd->dueCount; i++) r = JoinedRect(r, hwnd->dueRects[i]);
    hwnd->dueRects[0] = r;
    hwnd->dueCount = 1;
  }
  hwnd->invalid = true;
  if (erase) hwnd->eraseDue = true;
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!Alive(hwnd) || hwnd->kind != kindMain) return FALSE;
  if (hwnd->invalid) hwnd->proc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

void PlatformResizeClient(Window* w, int width, int height) {
  if (!Alive(w) || w->kind != kindMain || width <= 0 || height <= 0) return;
  width = std::min(width, framebufferMaxSide);
  height = std::min(height, framebufferMaxSide);
  if (width == w->fbWidth && height == w->fbHeight) return;
  PlatformSizeFramebuffer(w, width, height);
  // The class redraws on every size change, with the background erased.
  InvalidateRect(w, nullptr, TRUE);
}

// ---- the queue ---------------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Alive(hwnd)) return FALSE;
  MSG m = {hwnd, msg, wParam, lParam, GetTickCount(), {0, 0}};
  queue.push_back(m);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  quitPosted = true;
  quitCode = exitCode;
}

void PlatformPostKey(Window* w, int virtualKey, bool ctrl, bool shift) {
  PostMessage(w, WM_KEYDOWN, (WPARAM)virtualKey, (ctrl ? keyCtrlBit : 0) | (shift ? keyShiftBit : 0));
}

void PlatformPostWheel(Window* w, int delta, int x, int y) {
  PostMessage(w, WM_MOUSEWHEEL, (WPARAM)(uint16_t)(int16_t)delta << 16, MAKELPARAM(x, y));
}

short GetKeyState(int virtualKey) {
  bool down = virtualKey == VK_CONTROL ? ctrlOfLastMessage : virtualKey == VK_SHIFT ? shiftOfLastMessage : false;
  return down ? (short)0x8000 : 0;
}

// ---- timers ------------------------------------------------------------------------------------

static bool Due(DWORD due, DWORD now) { return (int32_t)(now - due) >= 0; }

UINT SetTimer(HWND hwnd, UINT id, UINT intervalMs, void*) {
  if (!Alive(hwnd) || id == 0) return 0;
  KillTimer(hwnd, id);
  DWORD interval = std::max<UINT>(intervalMs, 1);
  timers.push_back({hwnd, id, interval, GetTickCount() + interval});
  return id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

// How long a wait may last before the next timer is due: -1 with no timer.
static int TimerWaitMs() {
  if (timers.empty()) return -1;
  DWORD now = GetTickCount();
  int32_t soonest = INT32_MAX;
  for (const Timer& t : timers) soonest = std::min(soonest, (int32_t)(t.due - now));
  return std::max(soonest, (int32_t)1);
}

// The next message as GetMessage would take it: queued input first, then the quit message,
// then a paint of an invalid window, then a due timer (as on Win32, timers come last and a late
// timer gives one message however many intervals it missed).
static bool NextMessage(MSG* msg, bool remove) {
  if (!queue.empty()) {
    *msg = queue.front();
    if (remove) {
      queue.pop_front();
      if (msg->message == WM_KEYDOWN) {
        ctrlOfLastMessage = (msg->lParam & keyCtrlBit) != 0;
        shiftOfLastMessage = (msg->lParam & keyShiftBit) != 0;
      }
    }
    return true;
  }
  if (quitPosted) {
    *msg = {nullptr, WM_QUIT, (WPARAM)quitCode, 0, GetTickCount(), {0, 0}};
    if (remove) quitPosted = false;
    return true;
  }
  for (Window* w : platformWindows)
    if (w->kind == kindMain && w->invalid) {
      *msg = {w, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
      return true;  // a paint stays due until BeginPaint validates the window
    }
  DWORD now = GetTickCount();
  for (Timer& t : timers)
    if (Due(t.due, now)) {
      *msg = {t.hwnd, WM_TIMER, (WPARAM)t.id, 0, now, {0, 0}};
      if (remove) t.due = now + t.interval;
      return true;
    }
  return false;
}

bool PlatformMessagePending() {
  MSG m;
  return NextMessage(&m, false);
}

// Looks without waiting: a loop that has nothing to do waits with WaitMessage or
// MsgWaitForMultipleObjects.
BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT removeMsg) {
  // Platform events are taken in once the queue is empty: a message already queued goes first.
  if (queue.empty()) BackendPoll(0);
  return NextMessage(msg, removeMsg == PM_REMOVE) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND, UINT, UINT) {
  if (queue.empty()) BackendPoll(0);
  while (!NextMessage(msg, true)) BackendPoll(TimerWaitMs());
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!Alive(msg->hwnd) || msg->hwnd->kind != kindMain) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
  while (!PlatformMessagePending()) BackendPoll(TimerWaitMs());
  return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const void*, BOOL, DWORD milliseconds, DWORD) {
  if (count != 0) return WAIT_FAILED;  // the layer has no handles to wait on
  if (milliseconds == INFINITE) {
    WaitMessage();
    return WAIT_OBJECT_0;
  }
  // Waits in slices until a message is pending or the time is up, by the layer's own clock.
  DWORD start = GetTickCount();
  for (;;) {
    BackendPoll(0);
    if (PlatformMessagePending()) return WAIT_OBJECT_0;
    DWORD waited = GetTickCount() - start;
    if (waited >= milliseconds) return WAIT_TIMEOUT;
    int wait = (int)(milliseconds - waited), timer = TimerWaitMs();
    BackendPoll(timer > 0 ? std::min(wait, timer) : wait);  // a timer due sooner ends the wait
    if (PlatformMessagePending()) return WAIT_OBJECT_0;
    if (GetTickCount() - start == waited) return WAIT_TIMEOUT;  // a clock that stands still
  }
}

// ---- controls ----------------------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Alive(hwnd)) return 0;
  if (hwnd->kind == kindMain) return hwnd->proc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case TBM_GETPOS:
      return hwnd->pos;
    case TBM_SETRANGEMIN:
      hwnd->rangeMin = (int)lParam;
      hwnd->pos = std::max(hwnd->pos, hwnd->rangeMin);
      BackendTrackbarChanged(hwnd);
      return 0;
    case TBM_SETRANGEMAX:
      hwnd->rangeMax = (int)lParam;
      hwnd->pos = std::min(hwnd->pos, hwnd->rangeMax);
      BackendTrackbarChanged(hwnd);
      return 0;
    case TBM_SETPOS:
      hwnd->pos = std::clamp((int)lParam, hwnd->rangeMin, std::max(hwnd->rangeMin, hwnd->rangeMax));
      BackendTrackbarChanged(hwnd);
      return 0;
    case EM_LIMITTEXT:
      hwnd->textLimit = wParam ? (int)wParam : 0x7FFFFFFE;
      return 0;
    default:
      return 0;
  }
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!Alive(hwnd)) return FALSE;
  std::string next = text ? text : "";
  if (hwnd->kind == kindEdit && (int)next.size() > hwnd->textLimit) next.resize(hwnd->textLimit);
  // The same text again changes nothing on screen: the widget is left alone (no new layout).
  if (next == hwnd->text) return TRUE;
  hwnd->text.swap(next);
  BackendTextChanged(hwnd);
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (!Alive(hwnd)) return FALSE;
  BOOL wasDisabled = !hwnd->enabled;
  hwnd->enabled = enable != FALSE;
  BackendEnableChanged(hwnd);
  return wasDisabled;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT) {
  BackendMessageBox(Alive(owner) ? owner : nullptr, text ? text : "", caption ? caption : "");
  return IDOK;
}

int MessageBoxButtons(HWND owner, const char* text, const char* caption, const char* okLabel,
                      const char* cancelLabel, UINT type) {
  int chosen = BackendQuestion(Alive(owner) ? owner : nullptr, text ? text : "", caption ? caption : "",
                               {okLabel ? okLabel : "", cancelLabel ? cancelLabel : ""},
                               (type & MB_DEFBUTTON2) ? 1 : 0);
  return chosen == 0 ? IDOK : IDCANCEL;
}

int MessageBoxChoice(HWND owner, const char* text, const char* caption, const char* yesLabel,
                     const char* noLabel, const char* cancelLabel, UINT type) {
  int defaultIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  int chosen = BackendQuestion(Alive(owner) ? owner : nullptr, text ? text : "", caption ? caption : "",
                               {yesLabel ? yesLabel : "", noLabel ? noLabel : "", cancelLabel ? cancelLabel : ""},
                               defaultIndex);
  return chosen == 0 ? IDYES : chosen == 1 ? IDNO : IDCANCEL;
}

HICON LoadIcon(HINSTANCE, const char*) { return nullptr; }
HCURSOR LoadCursor(HINSTANCE, const char*) { return nullptr; }

// ---- menus -------------------------------------------------------------------------------------

static Menu* MenuOf(HMENU h) {
  Menu* m = static_cast<Menu*>(h);
  return m && std::find(platformMenus.begin(), platformMenus.end(), m) != platformMenus.end() ? m : nullptr;
}

static HMENU NewMenu(bool bar) {
  Menu* m = new Menu;
  m->bar = bar;
  platformMenus.push_back(m);
  return m;
}

HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

Window* PlatformMenuWindow(Menu* m) {
  while (m && m->parent) m = m->parent;
  return m && Alive(m->window) ? m->window : nullptr;
}

int PlatformMenuPlace(Menu* m) {
  if (!m || !m->parent) return -1;
  for (size_t i = 0; i < m->parent->items.size(); i++)
    if (m->parent->items[i].popup == m) return (int)i;
  return -1;
}

// A menu's records no longer shown: their native objects (which the backend deletes) forgotten.
static void ForgetNatives(Menu* m) {
  m->native = nullptr;
  for (MenuItem& item : m->items) {
    item.native = nullptr;
    if (item.popup) ForgetNatives(item.popup);
  }
}

// The records of a menu and of the drop-down menus in it freed, without telling anyone.
static void FreeMenuTree(Menu* m) {
  for (MenuItem& item : m->items)
    if (item.popup) FreeMenuTree(item.popup);
  if (m->window && m->window->menu == m) m->window->menu = nullptr;
  platformMenus.erase(std::find(platformMenus.begin(), platformMenus.end(), m));
  delete m;
}

BOOL DestroyMenu(HMENU h) {
  Menu* m = MenuOf(h);
  if (!m) return FALSE;
  if (m->window) SetMenu(m->window, nullptr);  // a bar still shown leaves its window first
  if (Menu* parent = m->parent) {             // a drop-down menu leaves the menu that holds it
    int place = PlatformMenuPlace(m);
    if (PlatformMenuWindow(parent)) BackendMenuItemRemoved(parent, place);
    parent->items.erase(parent->items.begin() + place);
    m->parent = nullptr;
  }
  FreeMenuTree(m);
  return TRUE;
}

// An item as AppendMenu and ModifyMenu make it from their arguments; false when they make none.
static bool MakeItem(UINT flags, UINT_PTR idOrPopup, const char* text, MenuItem* out) {
  MenuItem item;
  if (flags & MF_SEPARATOR) {
    item.flags = MF_SEPARATOR;
    *out = item;
    return true;
  }
  item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_POPUP);
  item.text = text ? text : "";
  if (flags & MF_POPUP) {
    item.popup = MenuOf((HMENU)idOrPopup);
    if (!item.popup || item.popup->bar) return false;
  } else {
    item.id = (UINT)idOrPopup;
  }
  *out = item;
  return true;
}

// Whether the menu inner lies in outer (is it or one of its drop-down menus, at any depth).
static bool Encloses(Menu* outer, Menu* inner) {
  for (Menu* m = inner; m; m = m->parent)
    if (m == outer) return true;
  return false;
}

BOOL AppendMenu(HMENU h, UINT flags, UINT_PTR idOrPopup, const char* text) {
  Menu* m = MenuOf(h);
  MenuItem item;
  if (!m || !MakeItem(flags, idOrPopup, text, &item)) return FALSE;
  // A drop-down menu is held by one menu only, and never by itself or one of its own.
  if (item.popup && (item.popup->parent || Encloses(item.popup, m))) return FALSE;
  if (item.popup) item.popup->parent = m;
  m->items.push_back(item);
  if (PlatformMenuWindow(m)) BackendMenuItemAdded(m, (int)m->items.size() - 1);
  return TRUE;
}

// The menu and place of an item: its place in m (MF_BYPOSITION), or the first item with the
// command id in m and, in order, the drop-down menus in it (MF_BYCOMMAND).
static bool FindItem(Menu* m, UINT item, UINT flags, Menu** holder, int* index) {
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *holder = m;
    *index = (int)item;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); i++) {
    const MenuItem& it = m->items[i];
    if (it.popup && FindItem(it.popup, item, MF_BYCOMMAND, holder, index)) return true;
    if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == item) {
      *holder = m;
      *index = (int)i;
      return true;
    }
  }
  return false;
}

BOOL ModifyMenu(HMENU h, UINT item, UINT flags, UINT_PTR idOrPopup, const char* text) {
  Menu* m = MenuOf(h);
  Menu* holder = nullptr;
  int index = 0;
  MenuItem next;
  if (!m || !FindItem(m, item, flags, &holder, &index) || !MakeItem(flags, idOrPopup, text, &next))
    return FALSE;
  MenuItem& old = holder->items[(size_t)index];
  if (next.popup != old.popup) return FALSE;
  next.native = old.native;
  old = next;
  if (PlatformMenuWindow(holder)) BackendMenuItemChanged(holder, index);
  return TRUE;
}

UINT EnableMenuItem(HMENU h, UINT item, UINT enable) {
  Menu* m = MenuOf(h);
  Menu* holder = nullptr;
  int index = 0;
  if (!m || !FindItem(m, item, enable, &holder, &index)) return (UINT)-1;
  MenuItem& it = holder->items[(size_t)index];
  UINT before = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags = (it.flags & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  if (PlatformMenuWindow(holder)) BackendMenuItemChanged(holder, index);
  return before;
}

BOOL SetMenu(HWND hwnd, HMENU h) {
  if (!Alive(hwnd) || hwnd->kind != kindMain) return FALSE;
  Menu* m = nullptr;
  if (h) {
    m = MenuOf(h);
    if (!m || !m->bar || (m->window && m->window != hwnd)) return FALSE;
  }
  if (hwnd->menu == m) return TRUE;
  if (Menu* old = hwnd->menu) {
    old->window = nullptr;
    ForgetNatives(old);
  }
  hwnd->menu = m;
  if (m) m->window = hwnd;
  BackendMenuChanged(hwnd);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) { return Alive(hwnd) ? hwnd->menu : nullptr; }

void PlatformInitMenuPopup(Menu* m) {
  Window* w = PlatformMenuWindow(m);
  if (w && m->parent) SendMessage(w, WM_INITMENUPOPUP, (WPARAM)m, MAKELPARAM(PlatformMenuPlace(m), 0));
}

bool PlatformChooseMenuItem(Menu* m, int index) {
  Window* w = PlatformMenuWindow(m);
  if (!w || index < 0 || (size_t)index >= m->items.size()) return false;
  const MenuItem& it = m->items[(size_t)index];
  if (it.popup || (it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) return false;
  PostMessage(w, WM_COMMAND, (WPARAM)(uint16_t)it.id, 0);
  return true;
}

// ---- pointer -----------------------------------------------------------------------------------

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  *pt = BackendCursorPos();
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (!pt || !Alive(hwnd)) return FALSE;
  POINT o = BackendClientOrigin(hwnd);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ClipCursor(const RECT* screenRect) {
  if (screenRect) {
    clipActive = true;
    clipRect = *screenRect;
  } else {
    clipActive = false;
  }
  BackendClipCursor(screenRect);
  return TRUE;
}

void PlatformPostPointer(Window* w, UINT msg, int x, int y) {
  if (!Alive(w)) return;
  if (clipActive) {
    // The confinement holds the pointer inside the rectangle (right and bottom exclusive);
    // deliver what the user can reach, also where the system could not confine.
    POINT o = BackendClientOrigin(w);
    int left = clipRect.left - o.x, top = clipRect.top - o.y;
    int right = clipRect.right - o.x - 1, bottom = clipRect.bottom - o.y - 1;
    if (right >= left) x = std::clamp(x, left, right);
    if (bottom >= top) y = std::clamp(y, top, bottom);
  }
  PostMessage(w, msg, 0, MAKELPARAM(x, y));
}

// ---- drops -------------------------------------------------------------------------------------

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (Alive(hwnd)) hwnd->acceptsDrops = accept != FALSE;
}

void PlatformPostDrop(Window* w, const std::vector<std::string>& paths) {
  if (!Alive(w) || !w->acceptsDrops || paths.empty()) return;
  DropRecord* d = new DropRecord;
  d->paths = paths;
  PostMessage(w, WM_DROPFILES, (WPARAM)d, 0);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buf, UINT size) {
  if (!drop) return 0;
  if (index == 0xFFFFFFFF) return (UINT)drop->paths.size();
  if (index >= drop->paths.size()) return 0;
  const std::string& p = drop->paths[index];
  if (buf && size > p.size()) memcpy(buf, p.c_str(), p.size() + 1);
  return (UINT)p.size();
}

void DragFinish(HDROP drop) { delete drop; }

// ---- dialogs and time --------------------------------------------------------------------------

BOOL GetOpenFileName(OPENFILENAME* ofn) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  return BackendFileDialog(ofn, false);
}

BOOL GetSaveFileName(OPENFILENAME* ofn) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  return BackendFileDialog(ofn, true);
}

DWORD GetTickCount() { return BackendTickCount(); }

BOOL ShowTextWindow(HWND owner, const char* title, const char* text) {
  BackendTextWindow(Alive(owner) ? owner : nullptr, title ? title : "", text ? text : "");
  return TRUE;
}

const char* GetProgramVersion() {
  static std::string version;
  version = BackendProgramVersion();
  return version.c_str();
}
