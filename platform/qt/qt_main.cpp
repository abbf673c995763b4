// The program's entry: a Qt application with the window layer's Qt backend, handing over to the
// editor's WinMain.
#include <QApplication>

#include "platform/qt/qt_backend.h"
#include "platform/win.h"

int main(int argc, char** argv) {
  QtPrepareHighDpi();
  QApplication application(argc, argv);
  QtApplyLook();
  QtLoadJapanese();
  QtCatchEndSession();
  return WinMain(nullptr, nullptr, (char*)"", SW_SHOWDEFAULT);
}
