// A window of the tests' own class for the Qt backend tests: its window procedure records every
// message, paints a rectangle and a text the test chooses, and reads dropped paths, so that the
// backend is tested without the editor.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win.h"

class QDialog;

// A text in a failure's message as it reads, not as its characters' bytes. Declared here, where
// every Qt test file sees it, so that all of them print a text alike.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

struct Recorded {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<std::string> dropped;  // WM_DROPFILES: the paths DragQueryFile gave
};

// What the test window's WM_PAINT draws.
struct TestPaint {
  RECT box{0, 0, 0, 0};       // Rectangle(), none while empty
  COLORREF pen = 0, brush = 0;
  int textX = 0, textY = 0;
  std::string text;           // TextOut(), none while empty
};

extern std::vector<Recorded> recorded;
extern TestPaint testPaint;

// Creates the test window 640 x 480 at the default position and shows it; children are added by
// each test. TearDown destroys what is left and drains the queue.
class QtWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWND AddButton(const char* label, int id, int x, int y, int width, int height);
  HWND AddTrackbar(int x, int y, int width, int height);
  HWND AddEdit(int id, int x, int y, int width, int height);

  // Dispatches every queued message (and due paint) to the window procedure.
  void Pump();
  // The recorded messages of one kind, in order.
  std::vector<Recorded> Messages(UINT message) const;

  HWND main = nullptr;
  QPointer<QWidget> mainWidget;
};

// Runs act on the first modal widget of type T that becomes active, from inside its event loop.
// A dialog still open after a long while is closed, so that a failing test cannot hang the run.
void WhenModal(const char* typeName, const std::function<bool(QWidget*)>& isWanted,
               const std::function<void(QWidget*)>& act);
template <class T>
void WhenModal(const std::function<void(T*)>& act) {
  WhenModal(T::staticMetaObject.className(),
            [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
            [act](QWidget* w) { act(qobject_cast<T*>(w)); });
}

// Runs act on the backend's file dialog once it is the active modal widget.
void WhenFileDialog(const std::function<void(QDialog*)>& act);
