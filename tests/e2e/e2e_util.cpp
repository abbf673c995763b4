// Driving the real program under Xvfb (see e2e_util.h).
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/fixtures.h"

// The editor started last, stopped at exit too, so a failed assertion leaves no window behind.
static pid_t runningPid = -1;
static void StopAtExit() {
  if (runningPid > 0) kill(runningPid, SIGKILL);
}
static const int registered = atexit(StopAtExit);

void SleepMs(int ms) { usleep((useconds_t)ms * 1000); }

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// xdotool --shell output: NAME=value lines.
static int ShellValue(const std::string& out, const std::string& name) {
  size_t at = out.find(name + "=");
  while (at != std::string::npos && at != 0 && out[at - 1] != '\n') at = out.find(name + "=", at + 1);
  return at == std::string::npos ? -1 : atoi(out.c_str() + at + name.size() + 1);
}

void StartEditor(RunningEditor& e, const std::string& dir) { StartEditorWith(e, dir, {}); }

void StartEditorWith(RunningEditor& e, const std::string& dir, const std::vector<std::string>& env, int ratio,
                     const std::vector<std::string>& args, const std::string& program) {
  const char* bin = program.empty() ? getenv("DOTTARIO_BIN") : program.c_str();
  if (!getenv("DISPLAY") || !bin) {
    ADD_FAILURE() << "end-to-end tests need DISPLAY and DOTTARIO_BIN (run them through scripts/test)";
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // The program's output goes to a log beside its files, so it holds no pipe of the test's.
    FILE* log = freopen("editor.log", "w", stdout);
    if (log) dup2(fileno(stdout), 2);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    for (const std::string& pair : env) putenv(strdup(pair.c_str()));
    std::vector<char*> argv = {(char*)bin};
    for (const std::string& a : args) argv.push_back((char*)a.c_str());
    argv.push_back(nullptr);
    execv(bin, argv.data());
    _exit(127);
  }
  e.pid = pid;
  runningPid = pid;
  // --all: the window of this process with that name (xdotool matches any one condition by
  // default, which finds another editor's window when two run side by side).
  std::string id = RunCommand("timeout 20 xdotool search --sync --all --onlyvisible --pid " + std::to_string(pid) +
                       " --name 'ドッタリオ' 2>/dev/null | head -1");
  if (id.empty()) {
    ADD_FAILURE() << "the editor's window did not appear";
    return;
  }
  e.window = id;
  // The window is as much taller than its first client area as the menu bar above it.
  std::string geometry = RunCommand("xdotool getwindowgeometry --shell " + id);
  e.clientTop = std::max(0, ShellValue(geometry, "HEIGHT") - 453 * ratio);
  // The first paint follows the map; wait until the red frame of the view area is there.
  WaitForShot(e, [ratio](const Shot& s) { return s.width > 300 * ratio && s.At(9 * ratio, 100) == 0xFF0000; });
}

void StopEditor(RunningEditor& e) {
  (void)registered;
  if (e.pid <= 0) return;
  if (runningPid == e.pid) runningPid = -1;
  kill(e.pid, SIGTERM);
  int status;
  for (int i = 0; i < 50 && waitpid(e.pid, &status, WNOHANG) == 0; i++) SleepMs(100);
  kill(e.pid, SIGKILL);
  waitpid(e.pid, &status, 0);
  e.pid = -1;
}

// Reads a binary PPM (P6, maxval 255) from the standard output of a command.
static Shot ReadPpmFrom(const std::string& command) {
  Shot s;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return s;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) data.insert(data.end(), buf, buf + n);
  pclose(p);
  // P6 header: magic, width, height, maxval, each separated by whitespace.
  size_t pos = 0;
  auto token = [&]() {
    while (pos < data.size() && isspace(data[pos])) pos++;
    size_t start = pos;
    while (pos < data.size() && !isspace(data[pos])) pos++;
    return std::string(data.begin() + start, data.begin() + pos);
  };
  if (token() != "P6") return s;
  int w = atoi(token().c_str()), h = atoi(token().c_str()), maxval = atoi(token().c_str());
  pos++;
  if (w <= 0 || h <= 0 || maxval != 255 || data.size() < pos + (size_t)w * h * 3) return s;
  s.width = w;
  s.height = h;
  s.px.resize((size_t)w * h);
  for (size_t i = 0; i < s.px.size(); i++) {
    const uint8_t* q = &data[pos + 3 * i];
    s.px[i] = ((uint32_t)q[0] << 16) | ((uint32_t)q[1] << 8) | q[2];
  }
  return s;
}

std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Shot Capture(const RunningEditor& e) {
  if (e.window.empty()) return Shot();
  Shot s = ReadPpmFrom("import -silent -window " + e.window + " -depth 8 ppm:- 2>/dev/null");
  if (e.clientTop <= 0 || s.height <= e.clientTop) return s;
  s.px.erase(s.px.begin(), s.px.begin() + (ptrdiff_t)e.clientTop * s.width);
  s.height -= e.clientTop;
  return s;
}

Shot DecodeImage(const std::string& path) {
  return ReadPpmFrom("convert " + Quoted(path) + " -depth 8 ppm:- 2>/dev/null");
}

void ClickAt(const RunningEditor& e, int x, int y, int button) {
  RunCommand("xdotool mousemove --window " + e.window + " " + std::to_string(x) + " " +
             std::to_string(y + e.clientTop) + " click " + std::to_string(button));
}

void KeyPress(const RunningEditor& e, const std::string& key) {
  RunCommand("xdotool key --window " + e.window + " " + key);
}

void MoveTo(const RunningEditor& e, int x, int y) {
  RunCommand("xdotool mousemove --window " + e.window + " -- " + std::to_string(x) + " " +
             std::to_string(y + e.clientTop));
}

void MouseDown(int button) { RunCommand("xdotool mousedown " + std::to_string(button)); }
void MouseUp(int button) { RunCommand("xdotool mouseup " + std::to_string(button)); }

void WindowOrigin(const RunningEditor& e, int* x, int* y) {
  std::string out = RunCommand("xdotool getwindowgeometry --shell " + e.window);
  *x = ShellValue(out, "X");
  *y = ShellValue(out, "Y") + e.clientTop;
}

void PointerLocation(int* x, int* y) {
  std::string out = RunCommand("xdotool getmouselocation --shell");
  *x = ShellValue(out, "X");
  *y = ShellValue(out, "Y");
}

void ResizeWindow(const RunningEditor& e, int width, int height) {
  RunCommand("xdotool windowsize --sync " + e.window + " " + std::to_string(width) + " " +
             std::to_string(height + e.clientTop));
}

void CopyAssets(const std::string& dir) {
  const char* bin = getenv("DOTTARIO_BIN");
  if (!bin) return;
  std::string from = bin;
  from = from.substr(0, from.find_last_of('/') + 1);
  for (const char* name : {"tool.tpt", "data.bmp"}) {
    std::ifstream in(from + name, std::ios::binary);
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << in.rdbuf();
  }
}

bool AnswerFileDialog(const std::string& title, const std::string& path) {
  std::string id = RunCommand("timeout 10 xdotool search --sync --onlyvisible --name " + Quoted(title) +
                              " 2>/dev/null | head -1");
  if (id.empty()) return false;
  // Qt gives the dialog the keyboard itself once it is shown; without a window manager that can
  // take a moment. Ask for it explicitly if it does not come.
  for (int waited = 0; RunCommand("xdotool getwindowfocus 2>/dev/null") != id; waited += 50) {
    if (waited == 2000) RunCommand("xdotool windowfocus --sync " + id + " 2>/dev/null");
    if (waited >= 5000) return false;
    SleepMs(50);
  }
  // The name field holds the focus inside the dialog and may hold the last name chosen.
  RunCommand("xdotool key ctrl+a");
  // A character outside the keyboard map is typed through a key that xdotool maps for it; Qt
  // has to read the new map first, so such characters go one per call, slowly.
  std::string ascii;
  for (size_t i = 0; i < path.size();) {
    unsigned char c = (unsigned char)path[i];
    if (c < 0x80) {
      ascii += path[i++];
      continue;
    }
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (!ascii.empty()) RunCommand("xdotool type --delay 2 " + Quoted(ascii));
    ascii.clear();
    RunCommand("xdotool type --delay 150 " + Quoted(path.substr(i, length)));
    i += length;
  }
  if (!ascii.empty()) RunCommand("xdotool type --delay 2 " + Quoted(ascii));
  RunCommand("xdotool key Return");
  for (int waited = 0; waited < 5000; waited += 100) {
    if (RunCommand("xdotool search --onlyvisible --name " + Quoted(title) + " 2>/dev/null").empty()) return true;
    SleepMs(100);
  }
  return false;
}

bool WaitForFile(const std::string& path, size_t size, int timeoutMs) {
  for (int waited = 0;; waited += 100) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (size == 0 ? st.st_size > 0 : (size_t)st.st_size == size))
      return true;
    if (waited >= timeoutMs) return false;
    SleepMs(100);
  }
}

std::vector<uint32_t> ColourTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(118);
  if (!in.read((char*)head.data(), (std::streamsize)head.size()) || head[28] != 4) return {};
  std::vector<uint32_t> table(16);
  for (int k = 0; k < 16; k++)
    table[k] = ((uint32_t)head[56 + 4 * k] << 16) | ((uint32_t)head[55 + 4 * k] << 8) | head[54 + 4 * k];
  return table;
}

int AssetRun::StartIndex() const {
  int index = 0;
  for (int k = 0; k < (int)pal.size(); k++)
    if (pal[k] == sheet.At(0, 0)) index = k;
  return index;
}

AssetRun StartWithAssets(RunningEditor& e, int ratio) {
  AssetRun run;
  run.dir = TempDir();
  CopyAssets(run.dir);
  run.pal = ColourTable(run.dir + "/data.bmp");
  run.sheet = DecodeImage(run.dir + "/data.bmp");
  StartEditorWith(e, run.dir, {}, ratio);
  return run;
}

void StartOnAssets(RunningEditor& e, AssetRun* run, int ratio) {
  *run = StartWithAssets(e, ratio);
  ASSERT_FALSE(e.window.empty());
  ASSERT_EQ(run->sheet.width, 256);
  ASSERT_EQ(run->pal.size(), 16u);
}

void ClickButton(const RunningEditor& e, int x, int y, int w, int h) { ClickAt(e, x + w / 2, y + h / 2); }

int SheetViewDiffers(const Shot& s, const std::vector<uint32_t>& want, int x0, int x1, int y0, int y1,
                     std::string* report) {
  int wrong = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      bool outline = ((x == x0 - 1 || x == x1) && y >= y0 - 1 && y <= y1) ||
                     ((y == y0 - 1 || y == y1) && x >= x0 - 1 && x <= x1);
      if (outline) continue;
      uint32_t got = s.Get(sheetViewX + x, sheetViewY + y), w = want[(size_t)y * 256 + x];
      if (got == w) continue;
      if (wrong++ < 5 && report) {
        char line[96];
        snprintf(line, sizeof line, "sheet pixel %d,%d: %06X, want %06X\n", x, y, got, w);
        *report += line;
      }
    }
  return wrong;
}
