// Text output and export: the hex text of the view block and of the map window, the C source
// export and the character data file.
#pragma once

#include <cstdint>

#include "platform/win.h"

const int textBufSize = 262144;
extern char textBuf[textBufSize];  // the hex panel's text, NUL-terminated; reused by the C export

void FormatSheetHex(int x0, int y0, int zoom);
void FormatMapHex();
int WriteCSource(const char* path, HWND owner);  // 1 written, -1 failed (message shown)
int WriteChrData(const char* path);              // 1 written, 0 failed (message shown)
