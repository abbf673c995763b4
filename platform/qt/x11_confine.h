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
