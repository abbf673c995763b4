// Driving the real program under Xvfb for end-to-end tests: start it in a working directory,
// find its window, click and type with xdotool, capture the window's pixels with ImageMagick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunningEditor;
void StopEditor(RunningEditor& e);

// A started editor; it is stopped when this goes out of scope, also after a failed assertion.
struct RunningEditor {
  int pid = -1;
  std::string window;  // X window id, decimal
  int clientTop = 0;   // the window's rows above the client area (the menu bar), device pixels
  ~RunningEditor() { StopEditor(*this); }
};

struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB, rows from the top
  uint32_t At(int x, int y) const { return px[(size_t)y * width + x]; }
  // At(x, y), or a value no pixel has when (x, y) lies outside the shot (an empty one included).
  uint32_t Get(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? At(x, y) : 0xFF000000u;
  }
};

// Starts the program (DOTTARIO_BIN) with dir as its working directory and waits until its window
// is mapped and painted. Fails the test when there is no display or the window does not appear.
// Shots, clicks, pointer moves, the window's origin and its size count in client coordinates,
// below the menu bar.
// Its recovery copies go to dir/state (XDG_STATE_HOME), never the user's own state folder.
void StartEditor(RunningEditor& e, const std::string& dir);
// The same with more environment ("NAME=value"), at a device pixel ratio of ratio (the window is
// ratio times as large; waiting for the first paint looks for the red frame there), with the
// command-line arguments args, and the program bin in place of DOTTARIO_BIN when given.
void StartEditorWith(RunningEditor& e, const std::string& dir, const std::vector<std::string>& env,
                     int ratio = 1, const std::vector<std::string>& args = {}, const std::string& bin = "");
// Runs a shell command, returning its standard output (trailing newline removed).
std::string RunCommand(const std::string& command);
Shot Capture(const RunningEditor& e);
void ClickAt(const RunningEditor& e, int x, int y, int button = 1);
void KeyPress(const RunningEditor& e, const std::string& key);
// Waits until the captured window satisfies the test, up to timeoutMs; returns the last shot.
template <typename F>
Shot WaitForShot(const RunningEditor& e, F ok, int timeoutMs = 5000);
void SleepMs(int ms);

// The real pointer, in client coordinates of the editor's window where a window is named.
void MoveTo(const RunningEditor& e, int x, int y);
void MouseDown(int button = 1);
void MouseUp(int button = 1);
void WindowOrigin(const RunningEditor& e, int* x, int* y);  // screen position of the client origin
void PointerLocation(int* x, int* y);                        // screen position of the pointer
void ResizeWindow(const RunningEditor& e, int width, int height);  // the client area's new size

// Copies the start-up files built beside the program (tool.tpt, data.bmp) into dir.
void CopyAssets(const std::string& dir);
// An editor started in a fresh folder holding copies of the bundled start-up files, and what
// an independent reader makes of its starting sheet.
struct AssetRun {
  std::string dir;
  std::vector<uint32_t> pal;  // the colour table of the 4-bit data.bmp: Pal after start-up
  Shot sheet;                 // data.bmp as ImageMagick reads it, 256 x 256
  // The current index after start-up: the last palette entry holding the top-left sheet pixel.
  int StartIndex() const;
};
// At a device pixel ratio of ratio, as StartEditorWith.
AssetRun StartWithAssets(RunningEditor& e, int ratio = 1);
// StartWithAssets for the tests that work on the start-up sheet, with what they rely on checked:
// the window appeared, data.bmp read as 256 pixels wide with its 16 colour-table entries. The
// checks are fatal assertions, so it is called as ASSERT_NO_FATAL_FAILURE(StartOnAssets(e, &run)).
void StartOnAssets(RunningEditor& e, AssetRun* run, int ratio = 1);

// Clicks the middle of a push button given by its box.
void ClickButton(const RunningEditor& e, int x, int y, int w, int h);

// The sheet view shows sheet pixel (x, y) at client (276 + x, 20 + y).
const int sheetViewX = 276, sheetViewY = 20;
// Counts the sheet view pixels of a shot that differ from want (256 x 256 pixels, rows from the
// top), leaving out the green outline around the view rectangle [x0, x1) x [y0, y1); the first
// few differences are described in *report (when given).
int SheetViewDiffers(const Shot& s, const std::vector<uint32_t>& want, int x0, int x1, int y0, int y1,
                     std::string* report = nullptr);

// Waits for the visible file dialog with this title, gives it the keyboard, replaces its file name
// with path and confirms with Return; true once the dialog has closed.
bool AnswerFileDialog(const std::string& title, const std::string& path);
// A path or text quoted for the shell.
std::string Quoted(const std::string& text);
// Waits until the file exists with exactly size bytes (size 0: with any bytes at all).
bool WaitForFile(const std::string& path, size_t size, int timeoutMs = 5000);
// Decodes an image file with ImageMagick (an independent reader of what the program writes).
Shot DecodeImage(const std::string& path);
// The 16 colour-table entries of a 4-bit bitmap file as 0x00RRGGBB; empty when it has none.
std::vector<uint32_t> ColourTable(const std::string& path);

template <typename F>
Shot WaitForShot(const RunningEditor& e, F ok, int timeoutMs) {
  Shot s;
  for (int waited = 0;; waited += 100) {
    s = Capture(e);
    if (ok(s) || waited >= timeoutMs) return s;
    SleepMs(100);
  }
}
