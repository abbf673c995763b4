// The test seam of the headless backend: no display, a fixed client size, scripted dialogs,
// recorded message boxes, text windows and texts, menu items chosen by id, a fake clock. Tests
// post input at client coordinates and read the framebuffer back.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

// The headless main window's client area: wide enough to show everything the window draws,
// also what lies right of the real window's first 632 x 453.
const int headlessClientWidth = 760;
const int headlessClientHeight = 453;
// Screen position of the client area's top-left corner.
const int headlessClientOriginX = 100;
const int headlessClientOriginY = 50;

struct RecordedText {
  int x, y;
  std::string text;
};

struct RecordedMessageBox {
  std::string text, title;
};

// A question as it was asked: okLabel is the first button, cancelLabel the last (the answer of
// Escape), middleLabel the second of three ("" for a question of two).
struct RecordedQuestion {
  std::string text, title, okLabel, cancelLabel;
  bool defaultOk;
  std::string middleLabel;
  int defaultIndex;
};

struct RecordedDialog {
  bool save;
  std::string title;
  std::string filter;     // pairs joined as "description|pattern|..."
  std::string defExt;
  DWORD flags;
  std::string initialPath;  // the path buffer's content when the dialog opened
};

// An item of a drop-down menu as it shows.
struct HeadlessMenuItem {
  std::string text;  // the label, its shortcut after a tab
  int id;            // a command's id; 0 for a separator or a drop-down menu
  bool grayed, separator, popup;
};

struct RecordedTextWindow {
  std::string title, text;
};

// Destroys every window, empties the queue and every record, sets the clock to 1000 ms and the
// program's version to "".
void HeadlessReset();
HWND HeadlessMainWindow();
std::vector<HWND> HeadlessControls();       // children in creation order
// Reading a record of the layer (for tests of the window's controls).
std::string HeadlessClassOf(HWND w);
std::string HeadlessTextOf(HWND w);
void HeadlessGeometryOf(HWND w, int* x, int* y, int* width, int* height);
int HeadlessIdOf(HWND w);
DWORD HeadlessStyleOf(HWND w);
int HeadlessTrackbarPos(HWND w, int* rangeMin, int* rangeMax);
bool HeadlessEnabled(HWND w);
int HeadlessTextLimit(HWND w);

// Input. Each posts the messages the real backend would post; nothing is dispatched until the
// test runs the loop (MessageLoopStep) or calls HeadlessRunUntilIdle.
void HeadlessMouseMove(int x, int y);
void HeadlessLeftDown(int x, int y);
void HeadlessLeftUp(int x, int y);
void HeadlessRightDown(int x, int y);
void HeadlessKey(int virtualKey);
void HeadlessCtrlKey(int virtualKey);       // the key with Ctrl held
void HeadlessCtrlShiftKey(int virtualKey);  // the key with Ctrl and Shift held
void HeadlessWheel(int x, int y, int delta); // a wheel turn over a client point (120 a notch)
void HeadlessClick(int controlId);          // a push button of the main window
void HeadlessMoveTrackbar(int pos);
void HeadlessDrop(const std::vector<std::string>& paths);
void HeadlessClose();                       // the window's close request
void HeadlessEndSession();                  // the session ends (what SIGTERM and SIGHUP bring)

// Dispatches queued messages (and due paints) until none is left. Returns false when the quit
// message was taken.
bool HeadlessRunUntilIdle();

// Scripted dialogs: each answer is used by the next file dialog; "" means cancel. A dialog with
// no scripted answer cancels.
void HeadlessQueueDialogAnswer(const std::string& path);
const std::vector<RecordedDialog>& HeadlessDialogs();
const std::vector<RecordedMessageBox>& HeadlessMessageBoxes();
// Scripted questions (MessageBoxButtons): each answer is used by the next question, true for the
// first button. A question with no scripted answer takes its first button.
void HeadlessQueueQuestionAnswer(bool ok);   // true: the first button; false: the last (Escape)
void HeadlessQueueQuestionChoice(int index); // the button of that index; -1 for Escape
const std::vector<RecordedQuestion>& HeadlessQuestions();
void HeadlessClearMessageBoxes();

// The main window's menu bar: the titles of its drop-down menus in order (none without a bar).
std::vector<std::string> HeadlessMenuTitles();
// Opens drop-down menu `index` of the bar as the user would: the window hears WM_INITMENUPOPUP,
// then the items show as they are.
std::vector<HeadlessMenuItem> HeadlessOpenMenu(int index);
// Chooses the command with this id as the user would: its drop-down menu opens (WM_INITMENUPOPUP)
// and, when the item shows enabled, WM_COMMAND with the id is posted as the real backend posts it.
// The first menu in the bar that shows the id enabled is used; false when none does.
bool HeadlessChooseMenuItem(int id);
// The text windows shown (ShowTextWindow), in order.
const std::vector<RecordedTextWindow>& HeadlessTextWindows();
// The version GetProgramVersion gives.
void HeadlessSetProgramVersion(const std::string& version);

// The framebuffer, 0x00RRGGBB (top byte masked).
uint32_t HeadlessPixel(int x, int y);
// The TextOut calls of the last completed paint, in order.
const std::vector<RecordedText>& HeadlessLastPaintTexts();
int HeadlessPaintCount();                   // completed paints since the reset
// The pixels of the rectangles the last paint handed to the display as changed (whole blocks).
long HeadlessLastPaintChangedPixels();
// Those rectangles themselves (right and bottom exclusive).
const std::vector<RECT>& HeadlessLastPaintChanges();
bool HeadlessCursorClipped(RECT* screenRect);
void HeadlessAdvanceClock(DWORD ms);
void HeadlessSetClock(DWORD ms);
// The hex panel's text as last set (the edit control's own copy).
std::string HeadlessEditText();
// Writes the framebuffer to a 24-bit BMP (for looking at a failing test).
void HeadlessSaveFrame(const char* path);
