// Pointer confinement on X11 for ClipCursor. A plain XGrabPointer fails with AlreadyGrabbed
// while a button is down, because Qt holds an XInput2 grab of the pointer device from the press.
// So the device grab is released first, then the pointer is grabbed with confine_to set to an
// InputOnly child window covering the rectangle. Qt keeps receiving the moves and the release,
// delivered to the main window as core events.
#include "platform/qt/x11_confine.h"

#include <X11/Xlib.h>
#include <stdint.h>
#include <string.h>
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

int X11InputOpcode(void* display) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(static_cast<Display*>(display), "XInputExtension", &opcode, &event, &error)) return 0;
  return opcode;
}

namespace {

template <class T>
T At(const uint8_t* bytes, int offset) {
  T v;
  memcpy(&v, bytes + offset, sizeof v);
  return v;
}

}  // namespace

bool X11PointerEventPosition(const void* xcbEvent, int inputOpcode, unsigned long* window, double* x,
                             double* y) {
  // Offsets are those of the events as xcb hands them over: the core events' 32 bytes, and the
  // XInput 2 device events with xcb's full sequence number inserted after their first 32 bytes.
  const uint8_t* e = static_cast<const uint8_t*>(xcbEvent);
  switch (e[0] & 0x7F) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
      *window = At<uint32_t>(e, 12);
      *x = At<int16_t>(e, 24);
      *y = At<int16_t>(e, 26);
      return true;
    case GenericEvent: {
      if (inputOpcode == 0 || e[1] != inputOpcode) return false;
      uint16_t type = At<uint16_t>(e, 8);
      if (type != XI_ButtonPress && type != XI_ButtonRelease && type != XI_Motion) return false;
      *window = At<uint32_t>(e, 24);
      *x = At<int32_t>(e, 44) / 65536.0;
      *y = At<int32_t>(e, 48) / 65536.0;
      return true;
    }
    default:
      return false;
  }
}

X11DragEvent X11DragEventKind(const void* xcbEvent, int inputOpcode) {
  // The XInput 2 device event as xcb hands it over: its length in 4-byte words after the first 32
  // bytes, xcb's full sequence number inserted after them, the button at 16, the count of button
  // mask words at 52 and the mask from 84, bit n for button n.
  const uint8_t* e = static_cast<const uint8_t*>(xcbEvent);
  if ((e[0] & 0x7F) != GenericEvent || inputOpcode == 0 || e[1] != inputOpcode) return x11NotDrag;
  const uint16_t type = At<uint16_t>(e, 8);
  if (type == XI_ButtonPress || type == XI_ButtonRelease) {
    const uint32_t button = At<uint32_t>(e, 16);
    return button >= 1 && button <= 3 ? x11DragButton : x11NotDrag;
  }
  if (type != XI_Motion || At<uint16_t>(e, 52) == 0) return x11NotDrag;
  if (84 + 4 > 36 + 4 * (uint64_t)At<uint32_t>(e, 4)) return x11NotDrag;
  return (At<uint32_t>(e, 84) & 0x0E) != 0 ? x11DragMotion : x11NotDrag;
}
