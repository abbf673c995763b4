// Helpers for driving a whole working session of the real program: the window's close request,
// the program's exit status, and a real drag and drop of a file from
// the drag_source helper program.
#pragma once

#include <string>

#include "tests/e2e/e2e_util.h"

namespace session {

// Position and size of an X window on the screen; false when it is not there.
bool WindowGeometry(const std::string& window, int* x, int* y, int* width, int* height);

// Sets the screen's resources (RESOURCE_MANAGER, as xrdb does) to text; an empty text removes
// them. While they are set a connection of this process stays open, so the server does not reset.
bool SetScreenResources(const std::string& text);

// Sends WM_DELETE_WINDOW to the window, as a window manager does when the user closes it.
bool SendCloseRequest(const std::string& window);

// Waits until the child process pid has ended, without reaping it (so its pid stays taken until
// its owner reaps it). Gives its exit status, or -1 when it was killed by a signal; false when it
// is still running after timeoutMs.
bool WaitForExit(int pid, int timeoutMs, int* status);

// Drags file from a drag_source window (DOTTARIO_DRAG_SOURCE) onto the editor's client point
// (x, y) with real pointer input and drops it there; file may also be a file URL, offered as it
// stands. True when the drag source reports that the drop was taken; otherwise *why says what
// went wrong.
bool DropFile(const RunningEditor& e, int x, int y, const std::string& file, std::string* why);

}  // namespace session
