// Driving the real program under Xvfb (see e2e_util.h).
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void StartEditor(RunningEditor& e, const std::string& dir) {
  const char* bin = getenv("DOTTARIO_BIN");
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
    execl(bin, bin, (char*)nullptr);
    _exit(127);
  }
  e.pid = pid;
  runningPid = pid;
  std::string id = RunCommand("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                       " --name 'ドッタリオ' 2>/dev/null | head -1");
  if (id.empty()) {
    ADD_FAILURE() << "the editor's window did not appear";
    return;
  }
  e.window = id;
  // The first paint follows the map; wait until the red frame of the view area is there.
  WaitForShot(e, [](const Shot& s) { return s.width > 300 && s.At(9, 100) == 0xFF0000; });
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

Shot Capture(const RunningEditor& e) {
  Shot s;
  if (e.window.empty()) return s;
  FILE* p = popen(("import -silent -window " + e.window + " -depth 8 ppm:- 2>/dev/null").c_str(), "r");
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
  RunCommand("xdotool mousemove --window " + e.window + " " + std::to_string(x) + " " + std::to_string(y) +
      " click " + std::to_string(button));
}

void KeyPress(const RunningEditor& e, const std::string& key) {
  RunCommand("xdotool key --window " + e.window + " " + key);
}
