// Driving the real program under Xvfb (see e2e_util.h).
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void SleepMs(int ms) { usleep((useconds_t)ms * 1000); }

std::string Run(const std::string& command) {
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

RunningEditor StartEditor(const std::string& dir) {
  RunningEditor e;
  const char* bin = getenv("DOTTARIO_BIN");
  if (!getenv("DISPLAY") || !bin) {
    ADD_FAILURE() << "end-to-end tests need DISPLAY and DOTTARIO_BIN (run them through scripts/test)";
    return e;
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(bin, bin, (char*)nullptr);
    _exit(127);
  }
  e.pid = pid;
  std::string id = Run("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                       " --name 'ドッタリオ' 2>/dev/null | head -1");
  if (id.empty()) {
    ADD_FAILURE() << "the editor's window did not appear";
    return e;
  }
  e.window = id;
  // The first paint follows the map; wait until the red frame of the view area is there.
  WaitForShot(e, [](const Shot& s) { return s.width > 300 && s.At(9, 100) == 0xFF0000; });
  return e;
}

void StopEditor(RunningEditor& e) {
  if (e.pid <= 0) return;
  kill(e.pid, SIGTERM);
  int status;
  for (int i = 0; i < 50 && waitpid(e.pid, &status, WNOHANG) == 0; i++) SleepMs(100);
  kill(e.pid, SIGKILL);
  waitpid(e.pid, &status, 0);
  e.pid = -1;
}

Shot Capture(const RunningEditor& e) {
  Shot s;
  if (e.window.empty()) return s;
  FILE* p = popen(("import -silent -window " + e.window + " ppm:- 2>/dev/null").c_str(), "r");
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

void ClickAt(const RunningEditor& e, int x, int y, int button) {
  Run("xdotool mousemove --window " + e.window + " " + std::to_string(x) + " " + std::to_string(y) +
      " click " + std::to_string(button));
}

void KeyPress(const RunningEditor& e, const std::string& key) {
  Run("xdotool key --window " + e.window + " " + key);
}
