// The Qt backend's widgets and input, offscreen: controls at their records' geometry with their
// labels, widget events arriving at the window procedure as messages, the framebuffer presented.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "platform/core.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_internal.h"
#include "tests/qt/test_window.h"

namespace {

// Hands the event straight to the target, which has handled it when the call returns, so Qt's own
// window routing and focus handling are left out. The point is in the target's coordinates and may
// lie outside it. `button` is the one that changed, NoButton for a move; `held` is the state after
// the event, so the release of the last button passes NoButton there.
void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPoint at) {
  // The global position is worked out from the same point, so the two agree whichever one the
  // backend reads. The confinement test needs this, as its rectangle is given in screen
  // coordinates.
  QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// GET_X_LPARAM takes the low 16 bits as a signed number, so a pointer 40 pixels left of the client
// area reads as -40; LOWORD would give 65496.
int X(const Recorded& r) { return GET_X_LPARAM(r.lParam); }
int Y(const Recorded& r) { return GET_Y_LPARAM(r.lParam); }

}  // namespace

// ---- the window and its controls ---------------------------------------------------------------

TEST_F(QtWindowTest, MainWindowShowsTheClientAreaOfItsOuterSize) {
  EXPECT_TRUE(mainWidget->isWindow());
  EXPECT_TRUE(mainWidget->isVisible());
  // This is the client area, without frame and title bar. The smallest-size test in
  // desktop_test.cpp gets the same size from an outer 640 x 480: 8 pixels less across and 27 less
  // down.
  EXPECT_EQ(mainWidget->size(), QSize(632, 453));
  EXPECT_EQ(main->fbWidth, 632);
  EXPECT_EQ(main->fbHeight, 453);
  EXPECT_EQ(mainWidget->windowTitle(), QStringLiteral("テスト窓"));

  SetWindowText(main, "ドッタリオ");
  EXPECT_EQ(mainWidget->windowTitle(), QStringLiteral("ドッタリオ"));
}

TEST_F(QtWindowTest, ControlsSitAtTheirGeometryWithTheirLabels) {
  struct Row {
    const char* label;
    int id, x, y, width, height;
  };
  // The last two buttons start at x 650 and 670, to the right of the 632 pixel wide client area.
  // They still count as visible below, because isVisible asks whether a widget and its parents are
  // shown, not whether a part of it can be seen. The label of one blank must come through
  // untrimmed.
  const Row buttons[] = {
      {"UNDO", 0, 10, 278, 64, 32},     {"ｸﾞﾘｯﾄﾞ", 3, 202, 278, 64, 32},
      {"↑", 6, 42, 388, 32, 26},        {"上下反転", 8, 104, 368, 80, 22},
      {" ", 15, 650, 20, 16, 16},       {"データ", 36, 670, 430, 60, 20},
  };
  for (const Row& row : buttons) {
    SCOPED_TRACE(row.label);
    HWND hwnd = AddButton(row.label, row.id, row.x, row.y, row.width, row.height);
    auto* button = qobject_cast<QPushButton*>(QtWidgetOf(hwnd));
    // The cast gives null for a missing widget and for one of another class. The assertion ends
    // the test there, since the lines after it go through the pointer.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget(), mainWidget.data());
    EXPECT_EQ(button->geometry(), QRect(row.x, row.y, row.width, row.height));
    EXPECT_EQ(button->text(), QString::fromUtf8(row.label));
    // A button that took the focus on a click would keep the arrow and letter keys from the main
    // window, which has to hear them.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button->isVisible());
    // QFontInfo tells the font really found, while QFont::family only repeats the name asked for.
    // The check therefore fails on a machine where IPAGothic is not installed.
    EXPECT_EQ(QFontInfo(button->font()).family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(button->font().pixelSize(), 12);
  }

  // The checked casts here settle which Qt class stands behind a trackbar and an edit control; the
  // tests further down rely on that and use static_cast.
  auto* slider = qobject_cast<QSlider*>(QtWidgetOf(AddTrackbar(395, 404, 50, 20)));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->geometry(), QRect(395, 404, 50, 20));
  EXPECT_EQ(slider->orientation(), Qt::Horizontal);
  EXPECT_EQ(slider->focusPolicy(), Qt::NoFocus);

  auto* edit = qobject_cast<QPlainTextEdit*>(QtWidgetOf(AddEdit(255, 450, 380, 180, 50)));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->geometry(), QRect(450, 380, 180, 50));
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(edit->frameShape(), QFrame::NoFrame);
  EXPECT_FALSE(edit->isReadOnly());
  // The edit takes the focus by a click but not by Tab, so the keyboard stays with the main window
  // until the user goes into the text on purpose.
  EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus);
}

// Qt's signals for a changed value or text also fire when code makes the change. The backend has
// to tell the two apart, or the program would take its own updates for the user's input. The same
// controls must still report the user, which the input tests below check.
TEST_F(QtWindowTest, ProgramChangesReachTheWidgetsWithoutReportingBack) {
  HWND buttonHwnd = AddButton("ｱﾆﾒ", 31, 395, 384, 50, 20);
  HWND trackbar = AddTrackbar(395, 404, 50, 20);
  HWND editHwnd = AddEdit(255, 450, 380, 180, 50);
  auto* button = static_cast<QPushButton*>(QtWidgetOf(buttonHwnd));
  auto* slider = static_cast<QSlider*>(QtWidgetOf(trackbar));
  auto* edit = static_cast<QPlainTextEdit*>(QtWidgetOf(editHwnd));

  SetWindowText(buttonHwnd, "停止");
  EXPECT_EQ(button->text(), QStringLiteral("停止"));
  EnableWindow(buttonHwnd, FALSE);
  EXPECT_FALSE(button->isEnabled());
  EnableWindow(buttonHwnd, TRUE);
  EXPECT_TRUE(button->isEnabled());

  // A QSlider cuts its value to the range it holds, so both ends are set before the position;
  // within a range that ended below 500 the position would not arrive whole.
  SendMessage(trackbar, TBM_SETRANGEMIN, TRUE, 100);
  SendMessage(trackbar, TBM_SETRANGEMAX, TRUE, 1100);
  SendMessage(trackbar, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(slider->minimum(), 100);
  EXPECT_EQ(slider->maximum(), 1100);
  EXPECT_EQ(slider->value(), 500);

  // The program's CR LF line ends show as lines.
  SetWindowText(editHwnd, "00 11\r\n22 33\r\n");
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("00 11\n22 33\n"));

  // Messages that wait in the queue have to be delivered first, or the two checks for none would
  // pass without proving anything.
  Pump();
  EXPECT_TRUE(Messages(WM_HSCROLL).empty());
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
}

// The program's texts one after another, each replacing only what differs from the one before:
// the control holds exactly the new text, shown from its start with nothing to undo, however
// the user had moved the cursor and the view.
TEST_F(QtWindowTest, ProgramTextsReplaceTheWholeTextAsShownFromItsStart) {
  HWND editHwnd = AddEdit(255, 450, 380, 180, 50);
  auto* edit = static_cast<QPlainTextEdit*>(QtWidgetOf(editHwnd));
  std::string rows;
  for (int i = 0; i < 40; i++) rows += "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B\r\n";
  // The order matters, as a text is put in over the one before it. A line of `rows` is 61 bytes,
  // 59 characters and CR LF. Leaving out bytes 200 to 259 therefore takes the line end at 242 and
  // 243 with it and joins the fourth line to the fifth, while the insertion at 300 falls inside
  // the last token of the fifth line.
  const std::string texts[] = {
      rows,                                        // long: the view can move
      "0x10," + rows.substr(5),                    // the first token
      rows.substr(0, rows.size() - 7) + "0x3F\r\n", // the last token
      rows.substr(0, 300) + "ab" + rows.substr(300), // grown in the middle
      rows.substr(0, 200) + rows.substr(260),      // shrunk in the middle, a line end gone
      "0x00\r\n0x00\r\n",                           // repeats of one token
      "0x00\r\n",                                  // a tail cut off
      "",                                          // empty
      "グリッド\r\n0x00",                             // from nothing, not ASCII
      rows,
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    // Puts the cursor and the view at the far end, as a user might have. Without this, the checks
    // for 0 below would pass on a control that nothing had ever moved.
    edit->moveCursor(QTextCursor::End);
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    SetWindowText(editHwnd, t.c_str());
    // The expected text is the program's UTF-8 without its CRs, since the control's plain text has
    // a bare LF between lines.
    QString want = QString::fromStdString(t);
    want.remove(QLatin1Char('\r'));
    EXPECT_EQ(edit->toPlainText(), want);
    EXPECT_EQ(edit->textCursor().position(), 0);
    EXPECT_EQ(edit->verticalScrollBar()->value(), 0);
    EXPECT_EQ(edit->horizontalScrollBar()->value(), 0);
    // A replaced piece left on the undo stack would let the user's undo bring back parts of an
    // earlier program text.
    EXPECT_FALSE(edit->document()->isUndoAvailable());
  }
  // Nothing is cleared between the texts, so this one check covers all ten replacements.
  Pump();
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
}

// Texts whose longest line grows and shrinks by a character, by many, and fits the view: after
// each, the horizontal bar holds the range a control given the text afresh holds, and the window
// shows the bar exactly as the bar paints itself (its repaint is left out only when the new range
// looks the same).
TEST_F(QtWindowTest, EditScrollBarShowsTheRangeOfEachText) {
  HWND editHwnd = AddEdit(255, 450, 380, 180, 50);
  auto* edit = static_cast<QPlainTextEdit*>(QtWidgetOf(editHwnd));
  // The yardstick for the scroll range. Wrap mode, frame, scroll bar policies and size all affect
  // the visible area and so the range; they have to match the backend's edit control, or the
  // ranges would differ for reasons other than the text. Change these lines whenever the backend
  // sets its control up differently.
  QPlainTextEdit fresh;
  fresh.setLineWrapMode(QPlainTextEdit::NoWrap);
  fresh.setFrameShape(QFrame::NoFrame);
  fresh.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fresh.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fresh.resize(180, 50);
  fresh.show();
  // Joins the tokens with the separator between them and none at the ends: line(3, ",") gives
  // 0x1F,0x1F,0x1F, which is 3 * 4 + 2 = 14 characters.
  auto line = [](int tokens, const char* between) {
    std::string s;
    for (int i = 0; i < tokens; i++) s += std::string(i ? between : "") + "0x1F";
    return s;
  };
  // The longest lines are 79, 94, 79, 286, 9 and 84 characters long. The range thus grows,
  // returns, jumps and vanishes, and in the last text it is the second line that sets it.
  const std::string texts[] = {
      line(16, ",") + "\r\n" + line(16, ",") + "\r\n",
      line(16, ", ") + "\r\n" + line(16, ",") + "\r\n",   // the longest line a character longer
      line(16, ",") + "\r\n" + line(16, ",") + "\r\n",    // and back
      line(48, ", ") + "\r\n" + line(16, ",") + "\r\n",   // much longer
      line(2, ",") + "\r\n",                               // fits the view
      line(16, ",") + "\r\n" + line(17, ",") + "\r\n",    // the longest line moved down
  };
  QScrollBar* bar = edit->horizontalScrollBar();
  QWidget* top = mainWidget->window();
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    SetWindowText(editHwnd, t.c_str());
    // The new range and the repaint it causes have to be through before the screen is read.
    Pump();
    QString want = QString::fromStdString(t);
    want.remove(QLatin1Char('\r'));
    fresh.setPlainText(want);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->minimum(), fresh.horizontalScrollBar()->minimum());
    EXPECT_EQ(bar->maximum(), fresh.horizontalScrollBar()->maximum());
    EXPECT_EQ(bar->pageStep(), fresh.horizontalScrollBar()->pageStep());
    EXPECT_EQ(bar->value(), 0);
    // grabWindow takes its rectangle relative to the window whose id it is given, so the bar's
    // corner is mapped to the top-level window.
    QPoint at = bar->mapTo(top, QPoint(0, 0));
    // This reads what the screen holds now, whereas bar->grab() below has the bar paint itself
    // afresh. Only by comparing the two does a repaint that was wrongly left out show up.
    QImage shown = top->screen()->grabWindow(top->winId(), at.x(), at.y(), bar->width(), bar->height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    // Both pictures are brought to the same format, so that they differ only where their colours
    // do.
    QImage painted = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == painted) << "the bar on screen is not the picture of its range";
  }
}

// ---- input -------------------------------------------------------------------------------------

TEST_F(QtWindowTest, ButtonClickIsACommandWithItsId) {
  // Id 0 belongs in the list: it is a real control id, as the UNDO button has it, and must not be
  // taken for no id.
  const int ids[] = {0, 8, 36};
  std::vector<HWND> hwnds;
  // The buttons stand 70 pixels apart and are 64 wide, so they do not overlap. All three exist
  // before the first click, so the id and the handle in the message have to single out the right
  // one among its siblings.
  for (int i = 0; i < 3; i++) hwnds.push_back(AddButton("B", ids[i], 10 + 70 * i, 278, 64, 32));
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(ids[i]);
    recorded.clear();
    QTest::mouseClick(QtWidgetOf(hwnds[i]), Qt::LeftButton);
    Pump();
    auto commands = Messages(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), ids[i]);
    EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);
    EXPECT_EQ(commands[0].lParam, (LPARAM)hwnds[i]);
  }
}

TEST_F(QtWindowTest, SliderMoveIsAnHScrollWithThePosition) {
  HWND trackbar = AddTrackbar(395, 404, 50, 20);
  SendMessage(trackbar, TBM_SETRANGEMIN, TRUE, 100);
  SendMessage(trackbar, TBM_SETRANGEMAX, TRUE, 1100);
  SendMessage(trackbar, TBM_SETPOS, TRUE, 500);
  auto* slider = static_cast<QSlider*>(QtWidgetOf(trackbar));

  slider->setSliderPosition(700);  // what dragging the thumb does
  Pump();
  auto scrolls = Messages(WM_HSCROLL);
  // Exactly one message also means that the range and position set by the program above reported
  // nothing.
  ASSERT_EQ(scrolls.size(), 1u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), TB_THUMBTRACK);
  EXPECT_EQ(HIWORD(scrolls[0].wParam), 700);
  EXPECT_EQ(scrolls[0].lParam, (LPARAM)trackbar);
  // The program may take the position from the message or ask the control for it; both must give
  // 700.
  EXPECT_EQ(SendMessage(trackbar, TBM_GETPOS, 0, 0), 700);
  EXPECT_TRUE(Messages(WM_COMMAND).empty());
}

TEST_F(QtWindowTest, UserTypingInTheEditIsAChange) {
  HWND editHwnd = AddEdit(255, 450, 380, 180, 50);
  auto* edit = static_cast<QPlainTextEdit*>(QtWidgetOf(editHwnd));
  // One character is typed, so exactly one change is expected.
  QTest::keyClicks(edit, "x");
  Pump();
  auto commands = Messages(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 255);
  EXPECT_EQ(HIWORD(commands[0].wParam), EN_CHANGE);
  // Qt passes a key event that a widget leaves unaccepted on to its parent. The edit has to keep
  // its keys, or typing would also trigger the main window's shortcuts.
  EXPECT_TRUE(Messages(WM_KEYDOWN).empty());
}

TEST_F(QtWindowTest, KeysArriveAsVirtualKeys) {
  struct Row {
    Qt::Key key;
    bool autoRepeat;
    int virtualKey;  // 0: not reported
  };
  const Row rows[] = {
      {Qt::Key_Left, false, 37}, {Qt::Key_Up, false, 38},    {Qt::Key_Right, false, 39},
      {Qt::Key_Down, false, 40}, {Qt::Key_Down, true, 40},   {Qt::Key_I, false, 73},
      {Qt::Key_M, false, 77},    {Qt::Key_O, true, 79},      {Qt::Key_Z, false, 90},
      {Qt::Key_5, false, 53},    {Qt::Key_Escape, false, 0}, {Qt::Key_F1, false, 0},
      {Qt::Key_Return, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    recorded.clear();
    // The event carries no text, so the virtual key can only come from the Qt key code.
    QKeyEvent press(QEvent::KeyPress, row.key, Qt::NoModifier, QString(), row.autoRepeat);
    QApplication::sendEvent(mainWidget, &press);
    Pump();
    auto keys = Messages(WM_KEYDOWN);
    if (row.virtualKey == 0) {
      EXPECT_TRUE(keys.empty());
      continue;
    }
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, (WPARAM)row.virtualKey);
  }
}

TEST_F(QtWindowTest, KeysGoToTheEditOnlyWhileItHasTheFocus) {
  AddButton("UNDO", 0, 10, 278, 64, 32);
  auto* edit = static_cast<QPlainTextEdit*>(QtWidgetOf(AddEdit(255, 450, 380, 180, 50)));
  // Qt names a focus widget only while one of its windows is active, so the focus checks would
  // fail if they ran too early.
  ASSERT_TRUE(QTest::qWaitForWindowActive(mainWidget));
  EXPECT_EQ(QApplication::focusWidget(), mainWidget.data());

  // Clicks and keys go through the window, the way the window system delivers them, so that
  // Qt's own focus handling decides who gets them.
  QWindow* window = mainWidget->windowHandle();
  // The first two points are the middles of the controls: 450 + 180 / 2 and 380 + 50 / 2 for the
  // edit, 10 + 64 / 2 and 278 + 32 / 2 for the button. The third touches neither.
  const QPoint onEdit(540, 405), onButton(42, 294), onClient(300, 100);
  struct Row {
    QPoint click;
    bool editHasFocus;
  };
  // The edit is clicked before the button and again before the bare client area, so both of those
  // rows have a focus to take away.
  const Row rows[] = {
      {onEdit, true},
      {onButton, false},  // a button never keeps the focus: it goes back to the main window
      {onEdit, true},
      {onClient, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.click.x());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, row.click);
    // Cleared after the click, so that only what the key causes is looked at.
    recorded.clear();
    QTest::keyClick(window, Qt::Key_Left);
    Pump();
    auto keys = Messages(WM_KEYDOWN);
    if (row.editHasFocus) {
      EXPECT_EQ(QApplication::focusWidget(), edit);
      EXPECT_TRUE(keys.empty());
    } else {
      EXPECT_EQ(QApplication::focusWidget(), mainWidget.data());
      ASSERT_EQ(keys.size(), 1u);
      EXPECT_EQ(keys[0].wParam, (WPARAM)37);
    }
  }
}

TEST_F(QtWindowTest, PointerEventsArriveAtClientCoordinates) {
  struct Row {
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    QPoint at;
    UINT message;  // 0: nothing reported
  };
  // `held` is the state after the event, as Qt reports it: a press already includes its own button
  // and a release no longer does. The move with the left button held must arrive like a plain
  // move. The last two rows must cause no pointer message.
  const Row rows[] = {
      {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 7}, WM_MOUSEMOVE},
      {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {20, 30}, WM_LBUTTONDOWN},
      {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {250, 260}, WM_MOUSEMOVE},
      {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {251, 261}, WM_LBUTTONUP},
      {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {400, 12}, WM_RBUTTONDOWN},
      {QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {400, 12}, 0},
      {QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, {3, 4}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at.x());
    recorded.clear();
    SendMouse(mainWidget, row.type, row.button, row.held, row.at);
    Pump();
    std::vector<Recorded> pointer;
    // Other messages may be recorded along with the pointer's, so only those numbered from
    // WM_MOUSEMOVE to WM_RBUTTONDOWN are compared: the move, the left button's messages and the
    // right button's press.
    for (const Recorded& r : recorded)
      if (r.message >= WM_MOUSEMOVE && r.message <= WM_RBUTTONDOWN) pointer.push_back(r);
    if (row.message == 0) {
      EXPECT_TRUE(pointer.empty());
      continue;
    }
    ASSERT_EQ(pointer.size(), 1u);
    EXPECT_EQ(pointer[0].message, row.message);
    EXPECT_EQ(X(pointer[0]), row.at.x());
    EXPECT_EQ(Y(pointer[0]), row.at.y());
  }
}

TEST_F(QtWindowTest, PointerStaysInsideTheConfinement) {
  POINT origin = {0, 0};
  QPoint o = mainWidget->mapToGlobal(QPoint(0, 0));
  origin.x = o.x();
  origin.y = o.y();
  // ClipCursor takes screen coordinates, hence the added origin. In the client area the rectangle
  // runs from 10, 20 up to but not including 265, 275.
  RECT clip = {origin.x + 10, origin.y + 20, origin.x + 265, origin.y + 275};
  SendMouse(mainWidget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 60});
  ClipCursor(&clip);
  // This point lies too far right and too far up, and the release after it too far left and too
  // far down, so the two together try all four sides.
  SendMouse(mainWidget, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {600, 5});
  SendMouse(mainWidget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {-40, 440});
  Pump();
  ClipCursor(nullptr);
  SendMouse(mainWidget, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {600, 5});
  Pump();

  auto moves = Messages(WM_MOUSEMOVE);
  auto ups = Messages(WM_LBUTTONUP);
  ASSERT_EQ(moves.size(), 2u);
  ASSERT_EQ(ups.size(), 1u);
  for (const Recorded& r : {moves[0], ups[0]}) {
    // The right and bottom edges are outside the rectangle, so 264 and 274 are the largest
    // coordinates allowed; hence "less than" for the upper bounds.
    EXPECT_GE(X(r), 10);
    EXPECT_LT(X(r), 265);
    EXPECT_GE(Y(r), 20);
    EXPECT_LT(Y(r), 275);
  }
  EXPECT_EQ(X(moves[1]), 600);  // released: no longer held in
  EXPECT_EQ(Y(moves[1]), 5);
}

TEST_F(QtWindowTest, DroppedFilesArriveAsLocalPaths) {
  // The path is 313 bytes long, more than the 260 of Windows' MAX_PATH, at which a buffer of the
  // usual size would cut it.
  const std::string longPath = "/tmp/" + std::string(300, 'd') + "/絵.bmp";  // never cut short
  // The web address stands between two local files: it has to be left out without ending the list
  // or changing the order of the rest.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/ドット 絵/sheet.bmp")),
                QUrl(QStringLiteral("https://example.com/remote.bmp")),
                QUrl::fromLocalFile(QString::fromStdString(longPath))});

  struct Row {
    bool accepting;
  };
  for (Row row : {Row{false}, Row{true}}) {
    SCOPED_TRACE(row.accepting);
    recorded.clear();
    DragAcceptFiles(main, row.accepting ? TRUE : FALSE);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(mainWidget, &enter);
    EXPECT_EQ(enter.isAccepted(), row.accepting);
    // The drop is sent even where the enter event was refused, which Qt itself would not do, so
    // the drop handler has to respect the setting on its own.
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(mainWidget, &drop);
    Pump();
    auto drops = Messages(WM_DROPFILES);
    if (!row.accepting) {
      EXPECT_TRUE(drops.empty());
      continue;
    }
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].dropped, (std::vector<std::string>{"/tmp/ドット 絵/sheet.bmp", longPath}));
  }
}

// File names are bytes: a name that is not UTF-8 (Shift_JIS here) arrives as the filesystem
// holds it; a name with an encoded NUL is refused with a message and the drop is not taken.
TEST_F(QtWindowTest, DroppedNamesArriveAsBytesAndANulIsRefused) {
  DragAcceptFiles(main, TRUE);
  struct Row {
    const char* url;
    bool taken;
    std::string path;
  } rows[] = {
      {"file:///tmp/%82%BD%82%A2%82%E9.bmp", true, "/tmp/\x82\xBD\x82\xA2\x82\xE9.bmp"},
      {"file:///tmp/%E7%B5%B5.bmp", true, "/tmp/絵.bmp"},
      {"file:///tmp/a%20b%25.bmp", true, "/tmp/a b%.bmp"},
      {"file:///tmp/sheet.bmp%00.txt", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    recorded.clear();
    // Both events only point to this object, so it has to live until they have been handled.
    QMimeData mime;
    mime.setUrls({QUrl::fromEncoded(row.url)});
    // The handler below writes to this by reference, and the message comes only after the drop has
    // returned, so the string has to outlive the wait further down.
    QString boxText;
    if (!row.taken)
      WhenModal<QMessageBox>([&boxText](QMessageBox* box) {
        boxText = box->text();
        QTest::keyClick(box, Qt::Key_Return);
      });
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(mainWidget, &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(mainWidget, &drop);
    Pump();
    if (!row.taken) QTest::qWait(50);  // the message comes once the drop is over
    // The drag's source learns from this whether its data was taken, so a refused name must not be
    // reported as a success.
    EXPECT_EQ(drop.isAccepted(), row.taken);
    auto drops = Messages(WM_DROPFILES);
    if (row.taken) {
      ASSERT_EQ(drops.size(), 1u);
      EXPECT_EQ(drops[0].dropped, std::vector<std::string>{row.path});
    } else {
      EXPECT_TRUE(drops.empty());
      EXPECT_EQ(boxText, QStringLiteral("ファイル名にNUL文字（%00）が含まれているため開けません。"));
    }
  }
}

TEST_F(QtWindowTest, CloseRequestGoesToTheWindowProcedure) {
  HWND buttonHwnd = AddButton("UNDO", 0, 10, 278, 64, 32);
  // A QPointer turns null when its widget is deleted, so the check at the end can be made without
  // touching freed memory. The button must go together with its window.
  QPointer<QWidget> button = QtWidgetOf(buttonHwnd);
  EXPECT_FALSE(mainWidget->close());  // the window procedure decides, not Qt
  EXPECT_TRUE(mainWidget->isVisible());
  Pump();  // the default procedure destroys the window
  EXPECT_EQ(Messages(WM_CLOSE).size(), 1u);
  EXPECT_EQ(Messages(WM_DESTROY).size(), 1u);
  EXPECT_TRUE(mainWidget.isNull());
  EXPECT_TRUE(button.isNull());
}

TEST_F(QtWindowTest, ResizingTheWindowResizesTheFramebuffer) {
  mainWidget->resize(760, 500);
  // The resize may reach the backend later, so the test waits for the new width; the height and
  // the buffer must then have changed with it.
  EXPECT_TRUE(QTest::qWaitFor([this] { return main->fbWidth == 760; }));
  EXPECT_EQ(main->fbHeight, 500);
  // The framebuffer has one element a pixel without padding between rows, here 760 * 500 = 380000.
  EXPECT_EQ(main->framebuffer.size(), (size_t)760 * 500);
  Pump();
  EXPECT_EQ(mainWidget->grab().size(), QSize(760, 500));
}

// ---- presenting the framebuffer ----------------------------------------------------------------

// A status line composed of each character's glyph is the line drawn whole, pixel for pixel:
// every form of every status text, half-width katakana and full-width texts among them.
TEST_F(QtWindowTest, ComposedGlyphLinesAreTheLinesDrawnWhole) {
  const char* texts[] = {
      "MAP  16 (x:  0 y:  0)  (x:  0 y:  0)", "MAP   4 (x: 64 y: 96)  (x:127 y:127)",
      "Ocula x16 ( 16x 16)        ",          "Ocula x 2 (128x128)        ",
      "View x( 15- 15),y( 15- 15)  255    ",  "16/16  1100mSEC  ",
      "パレット交換",                          "ｱﾆﾒ",
      "F ",                                   "PALETTE",
      "グリッド,W_View ｸﾞﾘｯﾄﾞ 0x3F",          "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    int width = TextPixelWidth(t);
    QImage whole = DrawnGlyphLine(QString::fromUtf8(t), width);
    QImage composed = ComposedGlyphLine(t, width);
    int differing = 0;
    // The top byte is masked off because it holds alpha, not colour.
    for (int y = 0; y < textLineHeight; y++)
      for (int x = 0; x < width; x++) differing += (whole.pixel(x, y) & 0xFFFFFF) != (composed.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    // Two blank pictures would be equal as well, so the test also asks for some black.
    int black = 0;
    for (int y = 0; y < textLineHeight; y++)
      for (int x = 0; x < width; x++) black += (composed.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(black, 0);  // glyphs were drawn at all
  }
}

TEST_F(QtWindowTest, PaintedFramebufferIsWhatTheWidgetShows) {
  // What to paint has to be set before the window is invalidated, since UpdateWindow paints at
  // once and not with the next message.
  testPaint.box = {40, 50, 60, 70};
  testPaint.pen = RGB(255, 0, 0);
  testPaint.brush = RGB(0, 0, 255);
  InvalidateRect(main, nullptr, FALSE);
  UpdateWindow(main);

  QImage shown = mainWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The loop below walks the shown picture but indexes the framebuffer with the window's width, so
  // the two sizes must be equal before it starts.
  ASSERT_EQ(shown.size(), QSize(main->fbWidth, main->fbHeight));
  // RGB puts red in the lowest byte, so RGB(255, 0, 0) is 0x0000FF as a number, while the pixels
  // hold red on top as 0xFF0000. The blue inside is turned round in the same way, and a mix-up of
  // the two orders would swap the colours.
  EXPECT_EQ(shown.pixel(40, 50) & 0xFFFFFF, 0xFF0000u);  // outline
  EXPECT_EQ(shown.pixel(50, 60) & 0xFFFFFF, 0x0000FFu);  // inside
  EXPECT_EQ(shown.pixel(60, 70) & 0xFFFFFF, 0xFFFFFFu);  // right and bottom edges excluded
  int differing = 0;
  // Only the widget's side is masked. A framebuffer pixel with anything in its top byte therefore
  // counts as different.
  for (int y = 0; y < shown.height(); y++)
    for (int x = 0; x < shown.width(); x++)
      if ((shown.pixel(x, y) & 0xFFFFFF) != main->framebuffer[(size_t)y * main->fbWidth + x])
        differing++;
  EXPECT_EQ(differing, 0);
}

TEST_F(QtWindowTest, TextIsSolidBlackInsideItsBoxAndLeavesTheTopByteClear) {
  testPaint.text = "ドッタリオ A1";
  testPaint.textX = 20;
  testPaint.textY = 300;
  InvalidateRect(main, nullptr, TRUE);
  UpdateWindow(main);

  const int boxWidth = TextPixelWidth(testPaint.text);
  // Inside the text's box a pixel may be black or white, and `other` counts the rest, such as the
  // greys of smoothed edges. Outside it everything must be white. A pixel is compared with all 32
  // bits, so one with a top byte set is counted here as well as in topByte.
  int black = 0, other = 0, topByte = 0, outside = 0;
  for (int y = 0; y < main->fbHeight; y++) {
    for (int x = 0; x < main->fbWidth; x++) {
      uint32_t p = main->framebuffer[(size_t)y * main->fbWidth + x];
      if (p >> 24) topByte++;
      bool inBox = x >= 20 && x < 20 + boxWidth && y >= 300 && y < 300 + textLineHeight;
      if (!inBox) {
        if (p != 0xFFFFFF) outside++;
      } else if (p == 0) {
        black++;
      } else if (p != 0xFFFFFF) {
        other++;
      }
    }
  }
  EXPECT_GT(black, 100);  // the glyphs are there
  EXPECT_EQ(other, 0);    // no grey edges
  EXPECT_EQ(topByte, 0);
  EXPECT_EQ(outside, 0);
}
