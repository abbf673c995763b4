// The Qt backend's open and save dialog. It reads folders itself, so that every name the
// filesystem holds is listed, also one that is not UTF-8, and the chosen path goes back to the
// record as its bytes.
#pragma once

#include "platform/win.h"

class QWidget;

// Runs the dialog the record describes (the save dialog when save is set) over parent, the
// owner's window. TRUE with the chosen path in lpstrFile and the chosen filter in nFilterIndex; FALSE
// with the record as it was when the user cancels or the path does not fit lpstrFile.
BOOL RunFileDialog(OPENFILENAME* ofn, bool save, QWidget* parent);

