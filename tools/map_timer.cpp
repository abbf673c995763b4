// Measures how long a desktop program takes from exec to its first top-level window being mapped,
// then to the first pixel of it that shows on screen (the screen's pixels over the window differ
// from the black root, read back with XGetImage), and how much memory it holds two seconds after
// the start. It watches the root window for MapNotify before starting the program, so no polling
// hides or adds time to the mapping.
// Usage: map_timer <program> [arguments...]   (prints "mapped_ms=N visible_ms=N rss_kib=N")
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static long ResidentKib(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (fgets(line, sizeof line, f))
    if (strncmp(line, "VmRSS:", 6) == 0) kib = atol(line + 6);
  fclose(f);
  return kib;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: map_timer <program> [arguments...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "map_timer: no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  double start = NowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  double mapped = -1;
  Window mappedWindow = 0;
  while (mapped < 0) {
    // Wait for events with a deadline of 30 s, so a program that never maps ends the measurement.
    while (!XPending(display)) {
      if (NowMs() - start > 30000) break;
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(display), &fds);
      timeval tv = {0, 100000};
      select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &tv);
    }
    if (!XPending(display)) break;
    XEvent ev;
    XNextEvent(display, &ev);
    if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect) {
      mapped = NowMs() - start;
      mappedWindow = ev.xmap.window;
    }
  }
  double visible = -1;
  XWindowAttributes at;
  if (mapped >= 0 && XGetWindowAttributes(display, mappedWindow, &at)) {
    int x = std::max(at.x, 0), y = std::max(at.y, 0);
    int w = std::min(at.width, DisplayWidth(display, 0) - x), h = std::min(at.height, DisplayHeight(display, 0) - y);
    while (visible < 0 && NowMs() - start < 30000 && w > 0 && h > 0) {
      XImage* im = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
      if (!im) break;
      for (int r = 0; r < h && visible < 0; r++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(im->data + (size_t)r * im->bytes_per_line);
        for (int c = 0; c < w; c++)
          if ((im->bits_per_pixel == 32 ? row[c] : XGetPixel(im, c, r)) & 0xFFFFFF) {
            visible = NowMs() - start;
            break;
          }
      }
      XDestroyImage(im);
    }
  }
  double rest = 2000 - (NowMs() - start);
  if (rest > 0) usleep((useconds_t)(rest * 1000));
  long rss = ResidentKib(pid);
  kill(pid, SIGTERM);
  int status;
  for (int i = 0; i < 30 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(100000);
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  XCloseDisplay(display);
  if (mapped < 0) {
    fprintf(stderr, "map_timer: no window was mapped\n");
    return 1;
  }
  printf("mapped_ms=%.1f visible_ms=%.1f rss_kib=%ld\n", mapped, visible, rss);
  return 0;
}
