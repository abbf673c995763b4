// The headless backend: windows without a display, for tests. The client area has a fixed size
// (a menu bar takes none of it), dialogs answer from a script, message boxes, text windows and
// texts are recorded, menu items are chosen by id, the clock is fake.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core.h"
#include "platform/headless/headless.h"

// Messages posted by the Headless functions wait in the platform layer's queue until the message
// loop dispatches them; the Backend hooks that layer calls then append what a display would have
// shown to the static records here. Tests read those records back through references to the live
// containers, so a later event or a reset changes what such a reference shows. Scripted answers
// must be queued before the message that opens their dialog or question is dispatched.
// HeadlessReset puts all this shared state back between tests.
void PlatformResetAll();

// paintTexts gathers the paint under way; lastPaintTexts holds the finished one, so a reader never
// sees half a paint.
static std::vector<RecordedText> paintTexts, lastPaintTexts;
static std::vector<RecordedMessageBox> messageBoxes;
static std::vector<RecordedDialog> dialogs;
static std::vector<RecordedQuestion> questions;
static std::vector<RecordedTextWindow> textWindows;
static std::string programVersion;
static std::deque<int> questionAnswers;  // button indices; -1: Escape
static std::deque<std::string> dialogAnswers;
static int paintCount = 0;
static long lastPaintChangedPixels = 0;
static std::vector<RECT> lastPaintChanges;
static DWORD clockMs = 1000;
static POINT cursor = {0, 0};

// ---- backend hooks -----------------------------------------------------------------------------

void BackendCreateWindow(Window* w) {
  // Only the main window gets a framebuffer size here; a child's fields are left as they were.
  if (w->kind == kindMain) {
    w->fbWidth = headlessClientWidth;
    w->fbHeight = headlessClientHeight;
  }
}
void BackendDestroyWindow(Window*) {}
void BackendShowWindow(Window*, int) {}
void BackendTextChanged(Window*) {}
void BackendTrackbarChanged(Window*) {}
void BackendEnableChanged(Window*) {}
void BackendMenuChanged(Window*) {}
void BackendMenuItemAdded(Menu*, int) {}
void BackendMenuItemRemoved(Menu*, int) {}
void BackendMenuItemChanged(Menu*, int) {}

void BackendTextWindow(Window*, const std::string& title, const std::string& text) {
  textWindows.push_back({title, text});
}

std::string BackendProgramVersion() { return programVersion; }

void BackendPresent(Window* w) {
  // The finished paint's texts become the readable ones, and the clear drops the older paint's
  // texts that the swap brought back.
  lastPaintTexts.swap(paintTexts);
  paintTexts.clear();
  paintCount++;
  // What a display would be handed: the changed rectangles, counted.
  lastPaintChangedPixels = 0;
  lastPaintChanges = PlatformTakeChanges(w);
  // Right and bottom are exclusive: a rectangle from (8, 16) to (16, 24) adds 8 * 8 = 64.
  // Overlapping rectangles would count their shared pixels twice.
  for (const RECT& r : lastPaintChanges) lastPaintChangedPixels += (long)(r.right - r.left) * (r.bottom - r.top);
  // paintCount is already raised, so the first paint after a reset gives frame00001.bmp, and a
  // reset in the same run starts overwriting earlier frames. The folder has to exist, since
  // HeadlessSaveFrame returns silently when it cannot open the file.
  if (const char* dump = getenv("DOTTARIO_DUMP_FRAMES")) {
    char path[4096];
    snprintf(path, sizeof path, "%s/frame%05d.bmp", dump, paintCount);
    HeadlessSaveFrame(path);
  }
}

// The text is only noted, with no glyph drawn into the framebuffer, so tests check texts through
// the records and not through pixels.
void BackendDrawGlyphs(Window*, int x, int y, const std::string& text, uint32_t*) {
  paintTexts.push_back({x, y, text});
}

// Returns at once: input comes only from the posting functions below.
void BackendPoll(int) {}

void BackendMessageBox(Window*, const std::string& text, const std::string& title) {
  messageBoxes.push_back({text, title});
}

int BackendQuestion(Window*, const std::string& text, const std::string& title,
                    const std::vector<std::string>& labels, int defaultIndex) {
  int last = (int)labels.size() - 1;
  // labels must hold at least one entry, because front and back are read unchecked. With two
  // labels the middle one is recorded as "".
  questions.push_back({text, title, labels.front(), labels.back(), defaultIndex == 0,
                       labels.size() > 2 ? labels[1] : "", defaultIndex});
  if (questionAnswers.empty()) return 0;
  int chosen = questionAnswers.front();
  questionAnswers.pop_front();
  // Any index outside the labels counts as Escape: with three labels last is 2, so both -1 and 7
  // give 2.
  return chosen < 0 || chosen > last ? last : chosen;
}

BOOL BackendFileDialog(OPENFILENAME* ofn, bool save) {
  RecordedDialog d;
  d.save = save;
  d.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
  // The filter is a run of NUL-terminated strings ended by an empty one, so each step skips a
  // string and its NUL. "Bitmap\0*.bmp\0\0" is recorded as "Bitmap|*.bmp"; a null filter gives "".
  for (const char* p = ofn->lpstrFilter; p && *p; p += strlen(p) + 1) {
    if (!d.filter.empty()) d.filter += "|";
    d.filter += p;
  }
  d.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  d.flags = ofn->Flags;
  // Taken before the answer below overwrites the same buffer.
  d.initialPath = ofn->lpstrFile;
  dialogs.push_back(d);
  if (dialogAnswers.empty()) return FALSE;
  std::string answer = dialogAnswers.front();
  dialogAnswers.pop_front();
  // The answer is used up even when it is refused. The added 1 is for the closing NUL: with
  // nMaxFile 260 a path of 259 bytes fits and one of 260 cancels the dialog.
  if (answer.empty() || answer.size() + 1 > ofn->nMaxFile) return FALSE;
  memcpy(ofn->lpstrFile, answer.c_str(), answer.size() + 1);
  return TRUE;
}

POINT BackendClientOrigin(Window*) { return {headlessClientOriginX, headlessClientOriginY}; }
POINT BackendCursorPos() { return cursor; }
void BackendClipCursor(const RECT*) {}
DWORD BackendTickCount() { return clockMs; }

// ---- the test seam -----------------------------------------------------------------------------

void HeadlessReset() {
  // Comes before the clearing, so that anything recorded while the layer is reset is cleared too.
  PlatformResetAll();
  paintTexts.clear();
  lastPaintTexts.clear();
  messageBoxes.clear();
  dialogs.clear();
  dialogAnswers.clear();
  questions.clear();
  questionAnswers.clear();
  textWindows.clear();
  programVersion.clear();
  paintCount = 0;
  lastPaintChangedPixels = 0;
  lastPaintChanges.clear();
  clockMs = 1000;
  cursor = {0, 0};
}

HWND HeadlessMainWindow() { return PlatformMainWindow(); }

std::vector<HWND> HeadlessControls() {
  std::vector<HWND> out;
  for (Window* w : platformWindows)
    if (w->kind != kindMain) out.push_back(w);
  return out;
}

// These readers dereference the handle unchecked, so it must be that of a window that still
// exists.
std::string HeadlessClassOf(HWND w) { return w->className; }
std::string HeadlessTextOf(HWND w) { return w->text; }
void HeadlessGeometryOf(HWND w, int* x, int* y, int* width, int* height) {
  *x = w->x;
  *y = w->y;
  *width = w->width;
  *height = w->height;
}
int HeadlessIdOf(HWND w) { return w->id; }
DWORD HeadlessStyleOf(HWND w) { return w->style; }
int HeadlessTrackbarPos(HWND w, int* rangeMin, int* rangeMax) {
  if (rangeMin) *rangeMin = w->rangeMin;
  if (rangeMax) *rangeMax = w->rangeMax;
  return w->pos;
}
bool HeadlessEnabled(HWND w) { return w->enabled; }
int HeadlessTextLimit(HWND w) { return w->textLimit; }

static void Pointer(UINT msg, int x, int y) {
  Window* w = PlatformMainWindow();
  if (!w) return;
  // The cursor moves at once, in screen coordinates, while the message still waits in the queue:
  // client (10, 20) puts it at (110, 70).
  cursor = {headlessClientOriginX + x, headlessClientOriginY + y};
  PlatformPostPointer(w, msg, x, y);
}

void HeadlessMouseMove(int x, int y) { Pointer(WM_MOUSEMOVE, x, y); }
void HeadlessLeftDown(int x, int y) { Pointer(WM_LBUTTONDOWN, x, y); }
void HeadlessLeftUp(int x, int y) { Pointer(WM_LBUTTONUP, x, y); }
void HeadlessRightDown(int x, int y) { Pointer(WM_RBUTTONDOWN, x, y); }

void HeadlessKey(int virtualKey) {
  if (Window* w = PlatformMainWindow()) PlatformPostKey(w, virtualKey, false);
}

void HeadlessCtrlKey(int virtualKey) {
  if (Window* w = PlatformMainWindow()) PlatformPostKey(w, virtualKey, true);
}

void HeadlessCtrlShiftKey(int virtualKey) {
  if (Window* w = PlatformMainWindow()) PlatformPostKey(w, virtualKey, true, true);
}

void HeadlessWheel(int x, int y, int delta) {
  if (Window* w = PlatformMainWindow()) PlatformPostWheel(w, delta, x, y);
}

void HeadlessClick(int controlId) {
  Window* main = PlatformMainWindow();
  if (!main) return;
  for (Window* c : platformWindows)
    if (c->parent == main && c->kind == kindButton && c->id == controlId) {
      // The control's id goes in the low 16 bits and the notification code above it, with the
      // control's handle in the other parameter.
      PostMessage(main, WM_COMMAND, (WPARAM)(controlId | (BN_CLICKED << 16)), (LPARAM)c);
      return;
    }
}

void HeadlessMoveTrackbar(int pos) {
  Window* main = PlatformMainWindow();
  if (!main) return;
  for (Window* c : platformWindows)
    if (c->parent == main && c->kind == kindTrackbar) {
      // Sent, not posted, so the position is already set when the next line reads it back from the
      // control; the scroll message then reports what the control holds rather than what was asked
      // for.
      SendMessage(c, TBM_SETPOS, TRUE, pos);
      PostMessage(main, WM_HSCROLL, (WPARAM)(TB_THUMBTRACK | (c->pos << 16)), (LPARAM)c);
      return;
    }
}

void HeadlessDrop(const std::vector<std::string>& paths) {
  if (Window* w = PlatformMainWindow()) PlatformPostDrop(w, paths);
}

void HeadlessClose() {
  if (Window* w = PlatformMainWindow()) PostMessage(w, WM_CLOSE, 0, 0);
}

void HeadlessEndSession() {
  if (Window* w = PlatformMainWindow()) PostMessage(w, WM_ENDSESSION, TRUE, 0);
}

bool HeadlessRunUntilIdle() {
  MSG m;
  // Peeking first keeps GetMessage from being called on an empty queue, where it would wait.
  // Messages that handlers post are picked up by the next turn, so a handler that posts again each
  // time keeps this loop running.
  while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    if (!GetMessage(&m, nullptr, 0, 0)) return false;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return true;
}

void HeadlessQueueDialogAnswer(const std::string& path) { dialogAnswers.push_back(path); }
const std::vector<RecordedDialog>& HeadlessDialogs() { return dialogs; }
const std::vector<RecordedMessageBox>& HeadlessMessageBoxes() { return messageBoxes; }
void HeadlessClearMessageBoxes() { messageBoxes.clear(); }
// BackendQuestion turns the -1 into the last button, however many the question has.
void HeadlessQueueQuestionAnswer(bool ok) { questionAnswers.push_back(ok ? 0 : -1); }
void HeadlessQueueQuestionChoice(int index) { questionAnswers.push_back(index); }
const std::vector<RecordedQuestion>& HeadlessQuestions() { return questions; }

// ---- menus -------------------------------------------------------------------------------------

static Menu* MainMenuBar() {
  Window* w = PlatformMainWindow();
  return w ? w->menu : nullptr;
}

std::vector<std::string> HeadlessMenuTitles() {
  std::vector<std::string> out;
  if (Menu* bar = MainMenuBar())
    for (const MenuItem& item : bar->items) out.push_back(item.text);
  return out;
}

std::vector<HeadlessMenuItem> HeadlessOpenMenu(int index) {
  std::vector<HeadlessMenuItem> out;
  Menu* bar = MainMenuBar();
  if (!bar || index < 0 || (size_t)index >= bar->items.size() || !bar->items[(size_t)index].popup) return out;
  Menu* popup = bar->items[(size_t)index].popup;
  // Must come before the items are read, because the window may change their state in answer to
  // this message.
  PlatformInitMenuPopup(popup);
  for (const MenuItem& item : popup->items)
    out.push_back({item.text, (int)item.id, (item.flags & (MF_GRAYED | MF_DISABLED)) != 0,
                   (item.flags & MF_SEPARATOR) != 0, item.popup != nullptr});
  return out;
}

// Whether a command with the id lies in the menu or in a drop-down menu inside it.
static bool Holds(const Menu* m, int id) {
  // A drop-down menu is searched, its own id never compared. Separators are left out so that their
  // id cannot match a command's.
  for (const MenuItem& item : m->items)
    if (item.popup ? Holds(item.popup, id) : !(item.flags & MF_SEPARATOR) && (int)item.id == id) return true;
  return false;
}

// Opens a drop-down menu that holds the id and chooses the first enabled item with it there or in
// a drop-down menu inside it.
static bool ChooseIn(Menu* m, int id) {
  // Checked first so that a menu without the id is never opened and its window hears nothing.
  if (!Holds(m, id)) return false;
  PlatformInitMenuPopup(m);
  for (size_t i = 0; i < m->items.size(); i++) {
    const MenuItem& item = m->items[i];
    // Skipping goes on to later items, so an enabled duplicate of a grayed command is still found.
    if (item.flags & (MF_GRAYED | MF_DISABLED)) continue;
    if (item.popup ? ChooseIn(item.popup, id) : (int)item.id == id && PlatformChooseMenuItem(m, (int)i))
      return true;
  }
  return false;
}

bool HeadlessChooseMenuItem(int id) {
  Menu* bar = MainMenuBar();
  if (!bar) return false;
  for (const MenuItem& item : bar->items)
    if (item.popup && !(item.flags & (MF_GRAYED | MF_DISABLED)) && ChooseIn(item.popup, id)) return true;
  return false;
}

const std::vector<RecordedTextWindow>& HeadlessTextWindows() { return textWindows; }
void HeadlessSetProgramVersion(const std::string& version) { programVersion = version; }

uint32_t HeadlessPixel(int x, int y) {
  Window* w = PlatformMainWindow();
  // No real pixel can equal this value, since the mask below clears the top byte.
  if (!w || x < 0 || y < 0 || x >= w->fbWidth || y >= w->fbHeight) return 0xFFFFFFFF;
  return w->framebuffer[(size_t)y * w->fbWidth + x] & 0x00FFFFFF;
}

const std::vector<RecordedText>& HeadlessLastPaintTexts() { return lastPaintTexts; }
int HeadlessPaintCount() { return paintCount; }
long HeadlessLastPaintChangedPixels() { return lastPaintChangedPixels; }
const std::vector<RECT>& HeadlessLastPaintChanges() { return lastPaintChanges; }

bool HeadlessCursorClipped(RECT* screenRect) {
  // screenRect is left untouched when no clip is active, and may be null.
  if (clipActive && screenRect) *screenRect = clipRect;
  return clipActive;
}

// Unsigned arithmetic: a step past 0xFFFFFFFF wraps round to a small value.
void HeadlessAdvanceClock(DWORD ms) { clockMs += ms; }
void HeadlessSetClock(DWORD ms) { clockMs = ms; }

std::string HeadlessEditText() {
  for (Window* w : platformWindows)
    if (w->kind == kindEdit) return w->text;
  return "";
}

void HeadlessSaveFrame(const char* path) {
  Window* w = PlatformMainWindow();
  if (!w) return;
  FILE* f = fopen(path, "wb");
  if (!f) return;
  int W = w->fbWidth, H = w->fbHeight;
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 +
  // 3) / 4 * 4 = 16.
  int stride = (W * 3 + 3) / 4 * 4;
  uint32_t size = 54 + (uint32_t)(stride * H);
  uint8_t h[54] = {'B', 'M'};
  // Stores the low byte first, as BMP wants, whatever the machine's own byte order.
  auto put32 = [&](int at, uint32_t v) { for (int i = 0; i < 4; i++) h[at + i] = (v >> (8 * i)) & 0xFF; };
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, (uint32_t)W);
  put32(22, (uint32_t)H);
  h[26] = 1;
  h[28] = 24;
  fwrite(h, 1, 54, f);
  std::vector<uint8_t> row((size_t)stride, 0);
  // A positive height in the header means rows from the bottom up, so the last row is written
  // first.
  for (int y = H - 1; y >= 0; y--) {
    for (int x = 0; x < W; x++) {
      uint32_t v = w->framebuffer[(size_t)y * W + x];
      // Bytes go out blue, green, red: 0x00112233 becomes 33 22 11. The padding after the last
      // pixel keeps its initial zeros.
      row[3 * x] = v & 0xFF;
      row[3 * x + 1] = (v >> 8) & 0xFF;
      row[3 * x + 2] = (v >> 16) & 0xFF;
    }
    fwrite(row.data(), 1, row.size(), f);
  }
  fclose(f);
}
