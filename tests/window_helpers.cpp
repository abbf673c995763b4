// Helpers shared by the window tests (see window_helpers.h).
#include "tests/window_helpers.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/layout.h"
#include "export/export.h"
#include "platform/headless/headless.h"
#include "state/state.h"

// Drives the window by headless input and reads its hex text; a failed assertion here returns only
// from Dispatch, not from the test.
void Dispatch() { ASSERT_TRUE(HeadlessRunUntilIdle()); }

void FileCommand(int id, const std::string& path) {
  HeadlessQueueDialogAnswer(path);
  HeadlessClick(id);
  Dispatch();
}

void ClickPalRow(int i) {
  int x = palSwatchX0 + 8, y = palRowY + palRowHeight * i + 4;
  HeadlessLeftDown(x, y);
  HeadlessLeftUp(x, y);
  Dispatch();
}

void SetHexSentinel() { SetWindowText(hwndHexPanel, "sentinel"); }

std::string SheetHexNow() {
  // The text is formatted into the shared textBuf; returning a string copies it, so later
  // formatting leaves it alone.
  FormatSheetHex(viewX0, viewY0, magZoom);
  return textBuf;
}

std::string MapHexNow() {
  FormatMapHex();
  return textBuf;
}
