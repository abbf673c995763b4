// Entry of the Qt backend tests: one QApplication for the whole run (offscreen under ctest),
// with the program's own look, then every test.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QtApplyLook();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
