// Pointer confinement on X11 for ClipCursor. A plain XGrabPointer fails with AlreadyGrabbed
// while a button is down, because Qt holds an XInput2 grab of the pointer device from the press.
// So the device grab is released first, then the pointer is grabbed with confine_to set to an
// InputOnly child window covering the rectangle. Qt keeps receiving the moves and the release,
// delivered to the main window as core events.
#include "platform/qt/x11_confine.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

Window confineWindow = 0;        // InputOnly child of confineParent, mapped while confining
Window confineParent = 0;

}  // namespace

bool X11ConfinePointer(void* display, unsigned long mainWindow, int x, int y, int width,
                       int height) {
  Display* d = static_cast<Display*>(display);
  if (width < 1) width = 1;
  if (height < 1) height = 1;

  int device = 0;
  if (XIGetClientPointer(d, None, &device)) XIUngrabDevice(d, device, CurrentTime);

  if (confineWindow != 0 && confineParent != mainWindow) {
    XDestroyWindow(d, confineWindow);
    confineWindow = 0;
  }
  if (confineWindow == 0) {
    XSetWindowAttributes attributes{};
    confineWindow = XCreateWindow(d, mainWindow, x, y, (unsigned)width, (unsigned)height, 0, 0,
                                  InputOnly, CopyFromParent, 0, &attributes);
    confineParent = mainWindow;
  } else {
    XMoveResizeWindow(d, confineWindow, x, y, (unsigned)width, (unsigned)height);
  }
  // The confine_to window must be viewable; requests run in order, so it is mapped by the time
  // the grab is processed.
  XMapWindow(d, confineWindow);
  int result = XGrabPointer(d, mainWindow, False,
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, confineWindow, None, CurrentTime);
  if (result != GrabSuccess) XUnmapWindow(d, confineWindow);
  XFlush(d);
  return result == GrabSuccess;
}

void X11ReleasePointer(void* display) {
  Display* d = static_cast<Display*>(display);
  XUngrabPointer(d, CurrentTime);
  if (confineWindow != 0) XUnmapWindow(d, confineWindow);
  XFlush(d);
}

void X11ForgetConfineWindow(void* display) {
  if (confineWindow == 0) return;
  Display* d = static_cast<Display*>(display);
  XUngrabPointer(d, CurrentTime);
  XDestroyWindow(d, confineWindow);
  XFlush(d);
  confineWindow = 0;
  confineParent = 0;
}

bool X11PointerPosition(void* display, int* x, int* y) {
  Display* d = static_cast<Display*>(display);
  Window root, child;
  int winX, winY;
  unsigned int mask;
  return XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &winX, &winY, &mask) != False;
}
