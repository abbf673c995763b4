// The text buffer of the hex panel, shared with the C source export.
#include <cstring>

#include "export/export.h"

char textBuf[textBufSize];

void ResetExportState() { memset(textBuf, 0, sizeof textBuf); }
