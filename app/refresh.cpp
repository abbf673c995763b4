// The refreshes every handler ends with: repainting the window, showing the hex text, the
// refresh table's steps in their fixed order, and a reader's or writer's report as its message
// box. Below the handlers, so that input, commands and the session call down to it.
#include "app/app.h"
#include "edit/edit.h"
#include "export/export.h"
#include "state/state.h"

void Repaint(BOOL erase) {
  if (!hwndMain) return;
  InvalidateRect(hwndMain, nullptr, erase);
  UpdateWindow(hwndMain);
}

// The panel is set only when its text differs (the window layer compares), so an unchanged
// text costs no new layout.
void ShowHexPanel() {
  if (hwndHexPanel) SetWindowText(hwndHexPanel, textBuf);
}

void Refresh(int what) {
  if (what & refreshModeView) what |= mapMode ? refreshMapHex : refreshMagnifier;
  if (what & refreshMagnifier) RenderMagnifier(viewX0, viewY0, magZoom);
  if (what & refreshSheetHex) {
    FormatSheetHex(viewX0, viewY0, magZoom);
    ShowHexPanel();
  }
  if (what & refreshMapHex) {
    FormatMapHex();
    ShowHexPanel();
  }
  if (what & refreshErase)
    Repaint(TRUE);
  else if (what & refreshPaint)
    Repaint(FALSE);
}

void ShowReport(const Report& report) {
  if (report.fault != faultNone) MessageBox(hwndMain, ReportMessage(report), ReportTitle(report), MB_OK);
}
