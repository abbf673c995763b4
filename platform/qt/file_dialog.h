// The Qt backend's open and save dialog. It reads folders itself, so that every name the
// filesystem holds is listed, also one that is not UTF-8, and the chosen path goes back to the
// record as its bytes. It shows a picture under the list's cursor as the editor would read it,
// through the reader the program's entry hands it (platform/hooks.h).
#pragma once

#include <string>

#include "platform/win.h"

class QWidget;
struct PicturePreview;

// Runs the dialog the record describes (the save dialog when save is set) over parent, the
// owner's window. TRUE with the chosen path in lpstrFile and the chosen filter in nFilterIndex; FALSE
// with the record as it was when the user cancels or the path does not fit lpstrFile.
BOOL RunFileDialog(OPENFILENAME* ofn, bool save, QWidget* parent);

// The picture files the editor reads: patterns as picturePatterns of platform/hooks.h, and the
// function that reads one for a look. Set once by the program's entry; until then (and with
// null) the dialog previews nothing and offers no filter of every picture.
void SetFileDialogPictures(const char* patterns, void (*preview)(const char* path, PicturePreview* out));

// Where the dialog keeps what it remembers between uses and runs: the folder each kind of dialog
// was last used in, the folders of the files chosen last, whether hidden files show and the
// order of the list. $XDG_STATE_HOME/dottario/file-dialog (~/.local/state/dottario/file-dialog);
// empty when neither names a folder.
std::string FileDialogMemoryPath();
