// Driving the real program under Xvfb for end-to-end tests: start it in a working directory,
// find its window, click and type with xdotool, capture the window's pixels with ImageMagick.
#pragma once

#include <string>
#include <vector>

struct RunningEditor;
void StopEditor(RunningEditor& e);

// A started editor; it is stopped when this goes out of scope, also after a failed assertion.
struct RunningEditor {
  int pid = -1;
  std::string window;  // X window id, decimal
  ~RunningEditor() { StopEditor(*this); }
};

struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB, rows from the top
  uint32_t At(int x, int y) const { return px[(size_t)y * width + x]; }
};

// Starts the program (DOTTARIO_BIN) with dir as its working directory and waits until its window
// is mapped and painted. Fails the test when there is no display or the window does not appear.
void StartEditor(RunningEditor& e, const std::string& dir);
// Runs a shell command, returning its standard output (trailing newline removed).
std::string RunCommand(const std::string& command);
Shot Capture(const RunningEditor& e);
void ClickAt(const RunningEditor& e, int x, int y, int button = 1);
void KeyPress(const RunningEditor& e, const std::string& key);
// Waits until the captured window satisfies the test, up to timeoutMs; returns the last shot.
template <typename F>
Shot WaitForShot(const RunningEditor& e, F ok, int timeoutMs = 5000);
void SleepMs(int ms);

template <typename F>
Shot WaitForShot(const RunningEditor& e, F ok, int timeoutMs) {
  Shot s;
  for (int waited = 0;; waited += 100) {
    s = Capture(e);
    if (ok(s) || waited >= timeoutMs) return s;
    SleepMs(100);
  }
}
