// The application window's own state: window handles, the tool strip, the clipping mode, the
// gesture flag, the drop path, the file named on the command line and the file dialog record
// with its four path buffers.
#include <cstring>

#include "app/app.h"
#include "app/session.h"
#include "sheet/sheet.h"

HWND hwndMain = nullptr;
HWND hwndTrackbar = nullptr;
HWND hwndHexPanel = nullptr;
uint8_t* toolStripBlock = nullptr;
int8_t viewMode = 0;
int32_t dragActive = 0;
std::string dropPath;
int32_t wheelRest = 0;
std::string startupFile;

OPENFILENAME fileDialog;
char bmpFileName[pathBufSize];
char mapFileName[pathBufSize];
char cFileName[pathBufSize];
char datFileName[pathBufSize];

void ResetAppState() {
  FreeDibBuffer(&toolStripBlock);
  hwndMain = hwndTrackbar = hwndHexPanel = nullptr;
  viewMode = 0;
  dragActive = 0;
  animIndexDrawn = -1;
  mapViewPaintedZoom = 0;
  dropPath.clear();
  wheelRest = 0;
  startupFile.clear();
  memset(&fileDialog, 0, sizeof fileDialog);
  bmpFileName[0] = mapFileName[0] = cFileName[0] = datFileName[0] = 0;
  ResetSessionState();
}
