// The main X window's background colour, painted by the server on mapping and exposure.
#include "platform/qt/x11_background.h"

#include <X11/Xlib.h>

void X11SetWindowBackground(void* display, unsigned long window, unsigned long rgb) {
  Display* d = static_cast<Display*>(display);
  XSetWindowBackground(d, window, rgb);
  XFlush(d);
}

void X11ClearWindowBackground(void* display, unsigned long window) {
  Display* d = static_cast<Display*>(display);
  XSetWindowBackgroundPixmap(d, window, None);
  XFlush(d);
}
