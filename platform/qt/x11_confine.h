// Pointer confinement on X11. Kept apart from the Qt and window-layer headers because Xlib's
// names (Window, None, Bool, Status, ...) collide with theirs; only plain types cross here.
#pragma once

// Confines the pointer to the rectangle (x, y, width, height), given in the coordinates of the
// main X window. Returns true when the server granted the grab.
bool X11ConfinePointer(void* display, unsigned long mainWindow, int x, int y, int width,
                       int height);
// Releases the grab and hides the confinement window.
void X11ReleasePointer(void* display);
// Destroys the confinement window; called before the main X window goes away.
void X11ForgetConfineWindow(void* display);
// The pointer's position on the screen in device pixels; false when it is not known.
bool X11PointerPosition(void* display, int* x, int* y);
// The major opcode of the XInput extension, 0 when the server has none.
int X11InputOpcode(void* display);
// For a pointer event as the X server sent it (an xcb event: core button or motion, or XInput 2
// button or motion), the window it was reported to and the position there in device pixels,
// fractions included; false for any other event.
bool X11PointerEventPosition(const void* xcbEvent, int inputOpcode, unsigned long* window, double* x,
                             double* y);
// What an xcb event is to a drag: an XInput 2 pointer motion with a mouse button (1, 2 or 3)
// held, a press or release of one of those buttons, or neither.
enum X11DragEvent { x11NotDrag, x11DragMotion, x11DragButton };
X11DragEvent X11DragEventKind(const void* xcbEvent, int inputOpcode);
