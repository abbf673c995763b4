// The floor of a pen on X: a plain Xlib window, white, that draws a black line from the pointer's
// last position to the new one on each move with the left button held, straight into the window
// (no back buffer, no toolkit), and flushes. scripts/measure-latency runs it beside the editor
// and mtpaint so that their latency reads as a ratio to what X alone costs.
// Usage: xlib_pen [width height]
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  int width = argc > 2 ? atoi(argv[1]) : 640, height = argc > 2 ? atoi(argv[2]) : 480;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "xlib_pen: no display\n");
    return 2;
  }
  int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, (unsigned)width, (unsigned)height, 0,
                                 BlackPixel(d, screen), WhitePixel(d, screen));
  XStoreName(d, w, "xlib_pen");
  // The process id, by which the measuring script finds the window.
  long pid = (long)getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &deleteWindow, 1);
  XSelectInput(d, w, ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | StructureNotifyMask);
  GC gc = XCreateGC(d, w, 0, nullptr);
  XSetForeground(d, gc, BlackPixel(d, screen));
  XMapWindow(d, w);
  int lastX = 0, lastY = 0;
  bool down = false;
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    switch (ev.type) {
      case ButtonPress:
        if (ev.xbutton.button != Button1) break;
        down = true;
        lastX = ev.xbutton.x;
        lastY = ev.xbutton.y;
        XDrawPoint(d, w, gc, lastX, lastY);
        XFlush(d);
        break;
      case ButtonRelease:
        if (ev.xbutton.button == Button1) down = false;
        break;
      case MotionNotify:
        if (!down) break;
        XDrawLine(d, w, gc, lastX, lastY, ev.xmotion.x, ev.xmotion.y);
        lastX = ev.xmotion.x;
        lastY = ev.xmotion.y;
        XFlush(d);
        break;
      case ClientMessage:
        if ((Atom)ev.xclient.data.l[0] == deleteWindow) {
          XCloseDisplay(d);
          return 0;
        }
        break;
      default: break;
    }
  }
}
