// Measures a desktop program's answer to input as the user sees it, under an X server, with XTest.
// Three kinds of input, named by the first argument after the process ids:
//  - pen: the left button held inside the window, pointer moves along a stroke;
//  - hover: the same moves with no button held;
//  - keys: presses of two keys in turn (a scroll one way and back), the box watched for a change.
// For each:
//  - latency: after each of a series of inputs, the time until the screen pixels of the box
//    watched change, read back with XGetImage (a pen or hover move watches its segment, from the
//    point before to the pointer; keys watch the box x0,y0 - x1,y1); inputs that change none are
//    counted apart;
//  - pixels pushed: the area the window reports as drawn (DAMAGE, raw rectangles, the window and
//    every window inside it) for each input;
//  - CPU: inputs at a fixed rate for some seconds and the CPU time of the program and of the X
//    server over that time (utime + stime from /proc) as a percentage of one core. A pen drag runs
//    back and forth along the stroke, each pass a little above the last so that it draws new
//    pixels; a hover runs the same path; keys alternate.
// Usage: latency_probe <window-id> <program-pid> <server-pid> pen|hover|keys <x0> <y0> <x1> <y1>
//        [rate-hz] [seconds] [steps] [key1 key2]
// (window coordinates of the stroke's two ends, or of the box keys watch; steps: moves along the
// stroke, 40 unless told; keys by their X names, Right and Left unless told). Prints one line of
// name=value pairs; with PROBE_RECTS set, every damage rectangle on stderr as well.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void SleepMs(double ms) {
  timespec t = {(time_t)(ms / 1000), (long)((ms - 1000 * (long)(ms / 1000)) * 1e6)};
  nanosleep(&t, nullptr);
}

static double CpuSeconds(long pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  char buf[4096];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  // Fields after the command name, which is in parentheses and may hold spaces.
  char* p = strrchr(buf, ')');
  if (!p) return 0;
  unsigned long utime = 0, stime = 0;
  sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
  return (double)(utime + stime) / sysconf(_SC_CLK_TCK);
}

static double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

static int damageEvent = 0;

// With PROBE_RECTS set in the environment, every damage rectangle is printed to stderr.
static bool printRects = false;

// Sums the area of the damage reports waiting now.
static double DrainDamage(Display* d) {
  double area = 0;
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == damageEvent + XDamageNotify) {
      auto* de = reinterpret_cast<XDamageNotifyEvent*>(&ev);
      area += (double)de->area.width * de->area.height;
      if (printRects)
        fprintf(stderr, "damage 0x%lx %dx%d+%d+%d\n", de->drawable, de->area.width, de->area.height, de->area.x,
                de->area.y);
    }
  }
  return area;
}

// The screen's pixels of a box, as bytes.
static std::vector<char> BoxAt(Display* d, Window root, int x, int y, int w, int h) {
  XImage* im = XGetImage(d, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (!im) return {};
  std::vector<char> bytes(im->data, im->data + (size_t)im->bytes_per_line * h);
  XDestroyImage(im);
  return bytes;
}

// A damage record on the window and on every window inside it (Qt may draw a child control
// into a native window of its own).
static void WatchDamage(Display* d, Window w, std::vector<Damage>& out) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) && a.c_class == InputOutput)
    out.push_back(XDamageCreate(d, w, XDamageReportRawRectangles));
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; i++) WatchDamage(d, children[i], out);
  if (children) XFree(children);
}

int main(int argc, char** argv) {
  if (argc < 9) {
    fprintf(stderr,
            "usage: latency_probe <window-id> <program-pid> <server-pid> pen|hover|keys <x0> <y0> <x1> <y1> "
            "[rate-hz] [seconds] [steps] [key1 key2]\n");
    return 2;
  }
  Window win = strtoul(argv[1], nullptr, 0);
  long appPid = atol(argv[2]), serverPid = atol(argv[3]);
  const char* mode = argv[4];
  bool pen = strcmp(mode, "pen") == 0, keys = strcmp(mode, "keys") == 0;
  if (!pen && !keys && strcmp(mode, "hover") != 0) {
    fprintf(stderr, "latency_probe: the input is pen, hover or keys, not %s\n", mode);
    return 2;
  }
  int x0 = atoi(argv[5]), y0 = atoi(argv[6]), x1 = atoi(argv[7]), y1 = atoi(argv[8]);
  double rate = argc > 9 ? atof(argv[9]) : 250;
  double seconds = argc > 10 ? atof(argv[10]) : 4;
  int steps = argc > 11 ? std::max(atoi(argv[11]), 1) : 40;
  const char* keyNames[2] = {argc > 12 ? argv[12] : "Right", argc > 13 ? argv[13] : "Left"};
  printRects = getenv("PROBE_RECTS") != nullptr;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "latency_probe: no display\n");
    return 2;
  }
  int errorBase, opcode, event, error, major, minor;
  if (!XDamageQueryExtension(d, &damageEvent, &errorBase) ||
      !XQueryExtension(d, "XTEST", &opcode, &event, &error) || !XTestQueryExtension(d, &event, &error, &major, &minor)) {
    fprintf(stderr, "latency_probe: the server lacks DAMAGE or XTEST\n");
    return 2;
  }
  KeyCode keyCodes[2];
  for (int k = 0; k < 2; k++) {
    KeySym sym = XStringToKeysym(keyNames[k]);
    keyCodes[k] = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (keys && !keyCodes[k]) {
      fprintf(stderr, "latency_probe: no key %s\n", keyNames[k]);
      return 2;
    }
  }
  Window root = DefaultRootWindow(d);
  int rx, ry;
  Window child;
  XTranslateCoordinates(d, win, root, 0, 0, &rx, &ry, &child);
  auto moveTo = [&](int x, int y) {
    XTestFakeMotionEvent(d, -1, rx + x, ry + y, CurrentTime);
    XFlush(d);
  };
  auto press = [&](int k) {
    XTestFakeKeyEvent(d, keyCodes[k], True, CurrentTime);
    XTestFakeKeyEvent(d, keyCodes[k], False, CurrentTime);
    XFlush(d);
  };
  std::vector<Damage> damage;
  WatchDamage(d, win, damage);
  XSync(d, False);

  moveTo(x0, y0);
  SleepMs(200);
  if (pen) {
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
  }
  SleepMs(300);
  DrainDamage(d);

  // Latency: one input at a time, waiting for the box it changes.
  std::vector<double> latency, pushed;
  int unchanged = 0;
  for (int i = 1; i <= steps; i++) {
    int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
    int px = x0 + (x1 - x0) * (i - 1) / steps, py = y0 + (y1 - y0) * (i - 1) / steps;
    // A move's segment: a program may draw up to the pointer, or up to the point before it.
    int bx = rx + std::min(x, px), by = ry + std::min(y, py);
    int bw = std::abs(x - px) + 1, bh = std::abs(y - py) + 1;
    if (keys) bx = rx + std::min(x0, x1), by = ry + std::min(y0, y1), bw = std::abs(x1 - x0) + 1, bh = std::abs(y1 - y0) + 1;
    std::vector<char> before = BoxAt(d, root, bx, by, bw, bh);
    double t0 = NowMs();
    if (keys)
      press(i % 2);
    else
      moveTo(x, y);
    double changedAt = -1;
    while (NowMs() - t0 < 300) {
      if (BoxAt(d, root, bx, by, bw, bh) != before) {
        changedAt = NowMs();
        break;
      }
    }
    SleepMs(40);  // what the input pushes has arrived
    XSync(d, False);
    double area = DrainDamage(d);
    pushed.push_back(area);
    if (changedAt < 0) {
      unchanged++;
      continue;
    }
    latency.push_back(changedAt - t0);
  }
  // Keys leave the view where it started; a hover's CPU run starts from the stroke's start.
  if (keys && steps % 2) press(0);
  if (!pen) moveTo(x0, y0);
  SleepMs(100);
  XSync(d, False);
  DrainDamage(d);

  // CPU of inputs at the rate.
  int inputs = (int)(rate * seconds);
  double appCpu0 = CpuSeconds(appPid), serverCpu0 = CpuSeconds(serverPid), t0 = NowMs();
  double runArea = 0;
  for (int i = 0; i < inputs; i++) {
    if (keys) {
      press(i % 2);
    } else {
      // A pen's pass back or forth runs 2 pixels above the one before, so that the drag keeps
      // drawing new pixels instead of going over its own line.
      int k = i % (2 * steps), along = k < steps ? k : 2 * steps - k, lift = pen ? 2 * (i / steps) : 0;
      moveTo(x0 + (x1 - x0) * along / steps, y0 - lift + (y1 - y0) * along / steps);
    }
    double due = t0 + (i + 1) * 1000.0 / rate;
    runArea += DrainDamage(d);
    while (NowMs() < due) SleepMs(std::min(1.0, due - NowMs()));
  }
  SleepMs(100);
  XSync(d, False);
  runArea += DrainDamage(d);
  double wall = (NowMs() - t0) / 1000;
  double appCpu = 100 * (CpuSeconds(appPid) - appCpu0) / wall;
  double serverCpu = 100 * (CpuSeconds(serverPid) - serverCpu0) / wall;

  if (pen) {
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
  }
  for (Damage g : damage) XDamageDestroy(d, g);
  XCloseDisplay(d);
  printf("latency_ms=%.3f pixels_per_move=%.0f run_pixels_per_move=%.0f program_cpu=%.2f server_cpu=%.2f "
         "measured=%zu unchanged=%d\n",
         Median(latency), Median(pushed), runArea / std::max(inputs, 1), appCpu, serverCpu, latency.size(),
         unchanged);
  return 0;
}
