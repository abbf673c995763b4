// Helpers for driving a whole working session of the real program (see session_util.h).
#include "tests/e2e/session_util.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace session {

// xdotool --shell output: NAME=value lines.
static int ShellValue(const std::string& out, const std::string& name) {
  // A match counts only at the start of the output or right after a newline, so a longer name
  // ending in the same letters is passed over. atoi then stops at the end of that line.
  for (size_t at = out.find(name + "="); at != std::string::npos; at = out.find(name + "=", at + 1))
    if (at == 0 || out[at - 1] == '\n') return atoi(out.c_str() + at + name.size() + 1);
  // A missing name gives -1, which fails the size check in WindowGeometry; this is how empty
  // output becomes false.
  return -1;
}

bool WindowGeometry(const std::string& window, int* x, int* y, int* width, int* height) {
  std::string out = RunCommand("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
  *x = ShellValue(out, "X");
  *y = ShellValue(out, "Y");
  *width = ShellValue(out, "WIDTH");
  *height = ShellValue(out, "HEIGHT");
  // Only the size is tested, since a window partly off the screen can have a negative position.
  // The outputs are written even when the result is false.
  return *width > 0 && *height > 0;
}

bool SetScreenResources(const std::string& text) {
  // Kept between calls, so replacing one text by another reuses the open connection. An empty text
  // closes it, and the next call opens a new one.
  static Display* holder = nullptr;
  if (!holder) holder = XOpenDisplay(nullptr);
  if (!holder) return false;
  Atom resources = XInternAtom(holder, "RESOURCE_MANAGER", False);
  if (text.empty())
    XDeleteProperty(holder, DefaultRootWindow(holder), resources);
  else
    XChangeProperty(holder, DefaultRootWindow(holder), resources, XA_STRING, 8, PropModeReplace,
                    (const unsigned char*)text.data(), (int)text.size());
  // Waits until the server has handled the change, so a program started right after this call
  // finds the new resources.
  XSync(holder, False);
  if (text.empty()) {
    XCloseDisplay(holder);
    holder = nullptr;
  }
  return true;
}

bool SendCloseRequest(const std::string& window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  // The id is read as decimal, the form xdotool prints.
  event.xclient.window = (Window)strtoul(window.c_str(), nullptr, 10);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window. The result only tells
  // that the event could be encoded, not that the program acted on it.
  Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

bool WaitForExit(int pid, int timeoutMs, int* status) {
  // Polls first and checks the time after, so a timeout of 100 gives three polls with two sleeps,
  // and a timeout of 0 still polls once.
  for (int waited = 0;; waited += 50) {
    // Cleared for each poll: with WNOHANG, waitid also returns 0 while the child is running, and
    // only a filled in si_pid tells that it ended.
    siginfo_t info = {};
    if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid == pid) {
      *status = info.si_code == CLD_EXITED ? info.si_status : -1;
      return true;
    }
    if (waited >= timeoutMs) return false;
    SleepMs(50);
  }
}

// The drag source started by DropFile; killed if the test leaves early.
struct DragSourceProcess {
  pid_t pid = -1;
  ~DragSourceProcess() {
    // Covers both a failed fork and a source already reaped; kill with -1 would signal every
    // process it may reach.
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
  }
};

static void Move(int x, int y) { RunCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)); }

bool DropFile(const RunningEditor& e, int x, int y, const std::string& file, std::string* why) {
  const char* program = getenv("DOTTARIO_DRAG_SOURCE");
  if (!program) {
    *why = "DOTTARIO_DRAG_SOURCE is not set";
    return false;
  }
  std::string log = (file.rfind("file://", 0) == 0 ? file.substr(7) : file) + ".drag.log";
  DragSourceProcess source;
  source.pid = fork();
  if (source.pid == 0) {
    // The child leaves by _exit, so it neither runs the test's exit handlers nor flushes its
    // copied output buffers.
    if (!freopen(log.c_str(), "w", stdout)) _exit(127);
    // Standard error joins the same log, so its text reaches *why when the source fails.
    dup2(fileno(stdout), 2);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(program, program, file.c_str(), (char*)nullptr);
    _exit(127);
  }
  std::string window = RunCommand("timeout 20 xdotool search --sync --onlyvisible --pid " + std::to_string(source.pid) +
                                  " --name '^drag_source$' 2>/dev/null | head -1");
  int sx, sy, sw, sh, ex, ey, ew, eh;
  if (window.empty() || !WindowGeometry(window, &sx, &sy, &sw, &sh) || !WindowGeometry(e.window, &ex, &ey, &ew, &eh)) {
    *why = "the drag source's window did not appear";
    return false;
  }
  // Press in the source: it starts the drag and holds the pointer from then on. Then move over
  // to the target in steps, giving each XDND position and status exchange time to happen.
  int fromX = sx + sw / 2, fromY = sy + sh / 2, toX = ex + x, toY = ey + e.clientTop + y;
  Move(fromX, fromY);
  RunCommand("xdotool mousedown 1");
  const int steps = 12;
  for (int i = 1; i <= steps; i++) {
    // Multiplying before dividing makes the last step land exactly on the target: from 100 to 130,
    // step 1 gives 102 and step 12 gives 130.
    Move(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    SleepMs(40);
  }
  // One pixel aside and back again: the pointer sends fresh motion over the target and still ends
  // on the exact drop point.
  for (int wiggle : {1, 0}) {
    SleepMs(200);
    Move(toX + wiggle, toY);
  }
  SleepMs(200);
  RunCommand("xdotool mouseup 1");
  int status = 0;
  if (!WaitForExit(source.pid, 20000, &status)) {
    *why = "the drag source did not end after the drop";
    return false;
  }
  // WaitForExit left the process unreaped, so it is reaped here. Clearing pid then keeps the
  // destructor from killing a process that has since been given the same number.
  waitpid(source.pid, nullptr, 0);
  source.pid = -1;
  std::ifstream in(log);
  std::stringstream said;
  said << in.rdbuf();
  if (status != 0) {
    *why = "the drag source ended with status " + std::to_string(status) + ": " + said.str();
    return false;
  }
  return true;
}

}  // namespace session
