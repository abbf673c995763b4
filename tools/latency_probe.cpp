// Measures a desktop program's answer to pen moves as the user sees it, under an X server: it holds
// the left button down inside the program's window and sends pointer moves with XTest.
//  - latency: after each of a series of moves, the time until the screen pixels of the move's
//    segment (from the point before to the pointer) change, read back with XGetImage (moves that
//    change none are counted apart);
//  - pixels pushed: the area the window reports as drawn (DAMAGE, raw rectangles) for each move;
//  - CPU of a drag: moves at a fixed rate for some seconds, each pass along the stroke a little
//    above the last so that it draws new pixels, and the CPU time of the program and of the X
//    server over that time (utime + stime from /proc) as a percentage of one core.
// Usage: latency_probe <window-id> <program-pid> <server-pid> <x0> <y0> <x1> <y1> [rate-hz] [seconds]
// (window coordinates of the stroke's two ends). Prints one line of name=value pairs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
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

// Sums the area of the damage reports waiting now.
static double DrainDamage(Display* d) {
  double area = 0;
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == damageEvent + XDamageNotify) {
      auto* de = reinterpret_cast<XDamageNotifyEvent*>(&ev);
      area += (double)de->area.width * de->area.height;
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

int main(int argc, char** argv) {
  if (argc < 8) {
    fprintf(stderr, "usage: latency_probe <window-id> <program-pid> <server-pid> <x0> <y0> <x1> <y1> [rate-hz] [seconds]\n");
    return 2;
  }
  Window win = strtoul(argv[1], nullptr, 0);
  long appPid = atol(argv[2]), serverPid = atol(argv[3]);
  int x0 = atoi(argv[4]), y0 = atoi(argv[5]), x1 = atoi(argv[6]), y1 = atoi(argv[7]);
  double rate = argc > 8 ? atof(argv[8]) : 250;
  double seconds = argc > 9 ? atof(argv[9]) : 4;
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
  Window root = DefaultRootWindow(d);
  int rx, ry;
  Window child;
  XTranslateCoordinates(d, win, root, 0, 0, &rx, &ry, &child);
  auto moveTo = [&](int x, int y) {
    XTestFakeMotionEvent(d, -1, rx + x, ry + y, CurrentTime);
    XFlush(d);
  };
  Damage damage = XDamageCreate(d, win, XDamageReportRawRectangles);
  XSync(d, False);

  moveTo(x0, y0);
  SleepMs(200);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  SleepMs(300);
  DrainDamage(d);

  // Latency: one move at a time along the stroke, waiting for the pixel under the pointer.
  const int steps = 40;
  std::vector<double> latency, pushed;
  int unchanged = 0;
  for (int i = 1; i <= steps; i++) {
    int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
    int px = x0 + (x1 - x0) * (i - 1) / steps, py = y0 + (y1 - y0) * (i - 1) / steps;
    // The move's segment: a program may draw up to the pointer, or up to the point before it.
    int bx = rx + std::min(x, px), by = ry + std::min(y, py);
    int bw = std::abs(x - px) + 1, bh = std::abs(y - py) + 1;
    std::vector<char> before = BoxAt(d, root, bx, by, bw, bh);
    double t0 = NowMs();
    moveTo(x, y);
    double changedAt = -1;
    while (NowMs() - t0 < 300) {
      if (BoxAt(d, root, bx, by, bw, bh) != before) {
        changedAt = NowMs();
        break;
      }
    }
    SleepMs(40);  // what the move pushes has arrived
    XSync(d, False);
    double area = DrainDamage(d);
    if (changedAt < 0) {
      unchanged++;
      continue;
    }
    latency.push_back(changedAt - t0);
    pushed.push_back(area);
  }

  // CPU of a drag at the rate, back and forth along the stroke.
  int moves = (int)(rate * seconds);
  double appCpu0 = CpuSeconds(appPid), serverCpu0 = CpuSeconds(serverPid), t0 = NowMs();
  double dragArea = 0;
  for (int i = 0; i < moves; i++) {
    // Each pass back or forth runs 2 pixels above the one before, so that the drag keeps
    // drawing new pixels instead of going over its own line.
    int k = i % (2 * steps), along = k < steps ? k : 2 * steps - k, lift = 2 * (i / steps);
    moveTo(x0 + (x1 - x0) * along / steps, y0 - lift + (y1 - y0) * along / steps);
    double due = t0 + (i + 1) * 1000.0 / rate;
    dragArea += DrainDamage(d);
    while (NowMs() < due) SleepMs(std::min(1.0, due - NowMs()));
  }
  SleepMs(100);
  XSync(d, False);
  dragArea += DrainDamage(d);
  double wall = (NowMs() - t0) / 1000;
  double appCpu = 100 * (CpuSeconds(appPid) - appCpu0) / wall;
  double serverCpu = 100 * (CpuSeconds(serverPid) - serverCpu0) / wall;

  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  XDamageDestroy(d, damage);
  XCloseDisplay(d);
  printf("latency_ms=%.3f pixels_per_move=%.0f drag_pixels_per_move=%.0f program_cpu=%.2f server_cpu=%.2f "
         "measured=%zu unchanged=%d\n",
         Median(latency), Median(pushed), dragArea / std::max(moves, 1), appCpu, serverCpu, latency.size(),
         unchanged);
  return latency.empty() ? 1 : 0;
}
