// Entry of the Qt backend tests: one QApplication for the whole run (offscreen under ctest),
// with the program's own look, then every test. What the file dialog remembers goes to a folder
// of the run's own, never the user's state.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QTemporaryDir state;
  if (state.isValid()) setenv("XDG_STATE_HOME", state.path().toUtf8().constData(), 1);
  QtApplyLook();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
