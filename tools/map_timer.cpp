// Measures how long a desktop program takes from exec to its first top-level window being mapped,
// and how much memory it holds two seconds later. It watches the root window for MapNotify before
// starting the program, so no polling hides or adds time.
// Usage: map_timer <program> [arguments...]   (prints "mapped_ms=N rss_kib=N")
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
    if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect) mapped = NowMs() - start;
  }
  sleep(2);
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
  printf("mapped_ms=%.1f rss_kib=%ld\n", mapped, rss);
  return 0;
}
