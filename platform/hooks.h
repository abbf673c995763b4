// What the editor gives the window layer's backend besides WinMain, for the parts of the backend
// that speak of the editor's files and keys without including a layer of the editor: the picture
// a file dialog previews, the names of the picture files the editor reads, the key list of the
// program's usage text, and the keeping of unsaved work when the session ends while the editor is
// busy. The editor defines the four names below (app/editor_hooks.cpp); the backend's entry hands
// them to the parts that use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture file as the editor would take it.
struct PicturePreview {
  bool read = false;             // false: the editor would refuse the file; refusal says why
  int width = 0, height = 0;
  int depth = 0;                 // bits per pixel the file stores
  int colours = 0;               // distinct colours of the file's pixels
  std::vector<uint32_t> pixels;  // width x height, 0x00RRGGBB, rows from the top: the sheet it
                                 // would become
  std::string refusal;           // the editor's own message (UTF-8) when it would refuse the file
};

// Reads path as the sheet's LOAD reads it into out, without changing anything of the editor.
void PreviewPicture(const char* path, PicturePreview* out);

// Every form of picture the editor reads, as file name patterns separated by ';' ("*.bmp;...").
extern const char picturePatterns[];

// The keys, pointer actions and shortcuts of the editor, in English, as lines of the usage text
// ("  Ctrl+Z        undo the last change\n" ...).
std::string KeysUsageText();

// The session ends (SIGTERM, SIGHUP) while the editor's loop is busy and has not taken the end
// as WM_ENDSESSION: called on a thread of the backend's, it keeps what is unsaved as the recovery
// copies, as WM_ENDSESSION would, and returns 1, after which the backend ends the process with
// status 0; 0 when there is no editor window yet, and the signal takes its default action. The
// copies are made of the sheet and map as they are at that moment, with the work in progress
// half done.
int KeepWorkWhileBusy();
