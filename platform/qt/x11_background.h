// The main X window's background, kept apart from the Qt headers like the confinement (Xlib's
// names collide with theirs).
#pragma once

// Gives the X window a background of one colour (0xRRGGBB on a true-colour screen), which the
// server paints as soon as the window is mapped, before the program's first paint arrives: the
// window class's white background brush, shown at once.
void X11SetWindowBackground(void* display, unsigned long window, unsigned long rgb);
// Takes the background away again (the window keeps what was drawn in it when it grows or is
// exposed, until the program paints), as the window has it once the program paints it.
void X11ClearWindowBackground(void* display, unsigned long window);
