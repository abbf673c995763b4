// The application window's own state: window handles, the tool strip, the clipping mode, the
// gesture flag, the drop path and the file dialog record with its four path buffers.
#include "app/app.h"

HWND hwndMain = nullptr;
HWND hwndTrackbar = nullptr;
HWND hwndHexPanel = nullptr;
uint8_t* toolStripBlock = nullptr;
int8_t viewMode = 0;
int32_t dragActive = 0;
std::string dropPath;

OPENFILENAME fileDialog;
char bmpFileName[pathBufSize];
char mapFileName[pathBufSize];
char cFileName[pathBufSize];
char datFileName[pathBufSize];
