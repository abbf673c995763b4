// The text buffer of the hex panel, shared with the C source export.
#include "export/export.h"

char textBuf[textBufSize];
