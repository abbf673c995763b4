// The test window class and the modal-dialog driver shared by the Qt backend tests.
#include "tests/qt/test_window.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/qt/qt_backend.h"

// Messages reach TestWindowProc through the backend's dispatch, which Pump drives, and are
// appended to recorded, where Messages filters them by kind. A test steers WM_PAINT by filling
// testPaint before the window is repainted. Both are globals shared by the tests, so SetUp resets
// them. WhenModal and WhenFileDialog only start a timer and return, so they have to be called
// before the code that opens the dialog and blocks in its event loop.
std::vector<Recorded> recorded;
TestPaint testPaint;

namespace {

const char testClassName[] = "QtTestWindow";

LRESULT TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Recorded r{msg, wParam, lParam, {}};
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (testPaint.box.right > testPaint.box.left) {
        HPEN pen = CreatePen(PS_SOLID, 1, testPaint.pen);
        HBRUSH brush = CreateSolidBrush(testPaint.brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Rectangle(dc, testPaint.box.left, testPaint.box.top, testPaint.box.right,
                  testPaint.box.bottom);
        // The old pen and brush go back first, because a GDI object must not be deleted while it
        // is selected into a device context.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
      }
      if (!testPaint.text.empty())
        TextOut(dc, testPaint.textX, testPaint.textY, testPaint.text.data(),
                (int)testPaint.text.size());
      EndPaint(hwnd, &ps);
      recorded.push_back(r);
      return 0;
    }
    case WM_DROPFILES: {
      HDROP drop = (HDROP)wParam;
      // Index 0xFFFFFFFF asks for the number of dropped files instead of a path.
      UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; i++) {
        UINT length = DragQueryFile(drop, i, nullptr, 0);
        // The length leaves out the terminating null: a path of 5 bytes needs a buffer of 6, cut
        // back to 5 afterwards.
        std::string path(length + 1, '\0');
        DragQueryFile(drop, i, path.data(), length + 1);
        path.resize(length);
        r.dropped.push_back(path);
      }
      DragFinish(drop);
      recorded.push_back(r);
      return 0;
    }
    default:
      // Recorded before the default handling, so messages sent from inside it come later in the
      // list.
      recorded.push_back(r);
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void QtWindowTest::SetUp() {
  // The class outlives each test, and registering its name twice would fail. The flag is set only
  // after success.
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TestWindowProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = testClassName;
    ASSERT_NE(RegisterClass(&wc), 0);
    registered = true;
  }
  recorded.clear();
  testPaint = TestPaint{};
  main = CreateWindow(testClassName, "テスト窓", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  mainWidget = QtWidgetOf(main);
  ASSERT_NE(mainWidget, nullptr);
  ShowWindow(main, SW_SHOWDEFAULT);
  UpdateWindow(main);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWidget));
  Pump();
  // Drops the messages of creation, showing and first paint, so a test sees only what it causes
  // itself.
  recorded.clear();
}

void QtWindowTest::TearDown() {
  // The QPointer turns null once the widget is deleted, so a window the test already destroyed is
  // not destroyed again.
  if (mainWidget) DestroyWindow(main);
  Pump();
  recorded.clear();
}

HWND QtWindowTest::AddButton(const char* label, int id, int x, int y, int width, int height) {
  return CreateWindow("BUTTON", label, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, y, width, height,
                      main, (HMENU)(intptr_t)id, nullptr, nullptr);
}

HWND QtWindowTest::AddTrackbar(int x, int y, int width, int height) {
  return CreateWindow("msctls_trackbar32", "", WS_CHILD | WS_VISIBLE, x, y, width, height, main,
                      (HMENU)0, nullptr, nullptr);
}

HWND QtWindowTest::AddEdit(int id, int x, int y, int width, int height) {
  return CreateWindow("EDIT", "",
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                          ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
                      x, y, width, height, main, (HMENU)(intptr_t)id, nullptr, nullptr);
}

void QtWindowTest::Pump() {
  MSG m;
  // Peeking without removal keeps GetMessage from blocking on an empty queue. GetMessage returns 0
  // for WM_QUIT, which ends the loop early.
  while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    if (!GetMessage(&m, nullptr, 0, 0)) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

std::vector<Recorded> QtWindowTest::Messages(UINT message) const {
  std::vector<Recorded> out;
  for (const Recorded& r : recorded)
    if (r.message == message) out.push_back(r);
  return out;
}

void WhenModal(const char* typeName, const std::function<bool(QWidget*)>& isWanted,
               const std::function<void(QWidget*)>& act) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  std::string name = typeName;
  QObject::connect(poll, &QTimer::timeout, [poll, tries, name, isWanted, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && isWanted(modal)) {
      // Stopped before act runs, since act may spin an event loop in which another tick would call
      // it again. deleteLater is used because the timer is still emitting its signal.
      poll->stop();
      poll->deleteLater();
      act(modal);
      return;
    }
    // At 5 ms a tick, 2000 tries are about 10 seconds.
    if (++*tries > 2000) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no modal " << name << " appeared";
      if (modal) modal->close();
    }
  });
  poll->start(5);
}

void WhenFileDialog(const std::function<void(QDialog*)>& act) {
  WhenModal(
      "file dialog", [](QWidget* w) { return w->objectName() == QLatin1String("fileDialog"); },
      [act](QWidget* w) { act(static_cast<QDialog*>(w)); });
}
