// Helpers shared by the window tests (see window_helpers.h).
#include "tests/window_helpers.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "export/export.h"
#include "platform/headless/headless.h"
#include "state/state.h"

void Dispatch() { ASSERT_TRUE(HeadlessRunUntilIdle()); }

void SetHexSentinel() { SetWindowText(hwndHexPanel, "sentinel"); }

std::string SheetHexNow() {
  FormatSheetHex(viewX0, viewY0, magZoom);
  return textBuf;
}

std::string MapHexNow() {
  FormatMapHex();
  return textBuf;
}
