// The Qt backend's desktop manners, offscreen: the file dialog and its overwrite question in
// Japanese (the question's buttons in Qt's own texts), the file dialog wide enough for its
// columns, two-button questions, the smallest window size, pointer positions floored to the
// logical pixel, Ctrl with the keys, the wheel, the hex panel keeping Ctrl+A and Ctrl+C, and
// SIGTERM/SIGHUP as the session's end.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <cstdlib>
#include <cstring>

#include "platform/qt/qt_backend.h"
#include "tests/qt/test_window.h"

namespace {

// The filter is a list of pairs, label and pattern, with a NUL after each string and one more at
// the end; the literal's own closing NUL is that last one. String functions would stop after the
// label.
const char bitmapFilter[] = "ビットマップ(*.bmp)\0*.bmp\0";

// A missing label gives "(none)", so the comparison fails with a readable text instead of a null
// pointer.
QString LabelText(QWidget* dialog, const char* name) {
  auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("(none)");
}

// The order of the buttons depends on the platform's style, so the texts are sorted. The expected
// lists have to be written in the same order, by character code: キャンセル before 保存.
QStringList ButtonTexts(QWidget* dialog) {
  QStringList texts;
  if (auto* box = dialog->findChild<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons()) texts << b->text();
  texts.sort();
  return texts;
}

}  // namespace

// GetSaveFileName returns only when its dialog is closed, so the whole conversation is laid down
// beforehand in a handler that runs while the dialog is open. It copies what it sees into local
// variables, which are compared after the call.
TEST_F(QtWindowTest, FileDialogAndOverwriteQuestionSpeakJapaneseAndShowWholeColumns) {
  QtLoadJapanese();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QString existing = QDir(folder.path()).filePath(QStringLiteral("out1.bmp"));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The content does not matter; its length gives the size column a number to show.
  file.write(QByteArray(40000, 'x'));
  file.close();

  char path[4096] = {};
  QByteArray start = folder.path().toUtf8();
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = main;
  ofn.lpstrFilter = bitmapFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrInitialDir = start.constData();
  ofn.lpstrTitle = "保存するファイル名を指定してください";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  ofn.lpstrDefExt = "bmp";

  QString lookIn, fileName, fileType, question;
  QStringList buttons, questionButtons;
  // Only 0 passes. The value stays -1 if no tree was found, becomes -2 if the folder was never
  // listed, and otherwise counts the columns that are too narrow.
  int width = 0, cutColumns = -1;
  WhenFileDialog([&](QDialog* dialog) {
    lookIn = LabelText(dialog, "lookInLabel");
    fileName = LabelText(dialog, "fileNameLabel");
    fileType = LabelText(dialog, "fileTypeLabel");
    buttons = ButtonTexts(dialog);
    width = dialog->width();
    // Once the folder is listed, every column is at least as wide as what it shows.
    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (tree) {
      bool listed =
          QTest::qWaitFor([tree] { return tree->model() && tree->model()->rowCount(tree->rootIndex()) > 0; });
      QApplication::processEvents();
      cutColumns = listed ? 0 : -2;
      QStyleOptionViewItem option;
      option.initFrom(tree);
      option.font = tree->font();
      QModelIndex first = tree->model()->index(0, 0, tree->rootIndex());
      // Starts at column 1, so the column with the names is not measured. The width wanted is the
      // one the view's own delegate asks for in the first row.
      for (int c = 1; listed && c < tree->header()->count(); c++) {
        int wanted = tree->itemDelegate()->sizeHint(option, first.siblingAtColumn(c)).width();
        cutColumns += tree->header()->sectionSize(c) < wanted;
      }
    }
    // Set up before Return is pressed below, because that key press brings up the question.
    WhenModal<QMessageBox>([&, dialog](QMessageBox* box) {
      question = box->text();
      for (QAbstractButton* b : box->buttons()) questionButtons << b->text();
      questionButtons.sort();
      QTest::keyClick(box, Qt::Key_Escape);
      // The dialog is rejected from the event loop, once the question has closed and the dialog is
      // in control again. Naming the dialog as context drops the call if the dialog is gone by
      // then.
      QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    });
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    // Typed without an extension: the question appears only if "bmp" is added before the check for
    // an existing file.
    field->setText(QStringLiteral("out1"));
    QTest::keyClick(field, Qt::Key_Return);
  });
  EXPECT_FALSE(GetSaveFileName(&ofn));

  EXPECT_EQ(lookIn, QStringLiteral("アドレス:"));
  EXPECT_EQ(fileName, QStringLiteral("ファイル名(&N):"));
  EXPECT_EQ(fileType, QStringLiteral("ファイルの種類:"));
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("キャンセル"), QStringLiteral("保存")}));
  EXPECT_EQ(question, QStringLiteral("out1.bmp は既に存在します。\n置き換えますか?"));
  EXPECT_EQ(questionButtons, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
  EXPECT_GE(width, 760);
  EXPECT_EQ(cutColumns, 0);
}

// The buttons have their own labels, but the answer is still IDOK for the first and IDCANCEL for
// the second. Return takes the default button, which the type chooses, while Escape cancels even
// where the first button is the default.
TEST_F(QtWindowTest, QuestionShowsItsTwoLabelsAndDefaultsAsAsked) {
  struct Row {
    UINT type;
    int key;      // the key pressed in the box
    int answer;
  } rows[] = {
      {MB_DEFBUTTON2, Qt::Key_Return, IDCANCEL},
      {MB_DEFBUTTON1, Qt::Key_Return, IDOK},
      {MB_DEFBUTTON1, Qt::Key_Escape, IDCANCEL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    QString text, title;
    QStringList labels;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      title = box->windowTitle();
      for (QAbstractButton* b : box->buttons()) labels << b->text();
      labels.sort();
      QTest::keyClick(box, (Qt::Key)row.key);
    });
    int answer = MessageBoxButtons(main, "保存していない変更があります（シート）。終了しますか？", "確認", "終了",
                                   "キャンセル", row.type);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(text, QStringLiteral("保存していない変更があります（シート）。終了しますか？"));
    EXPECT_EQ(title, QStringLiteral("確認"));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("キャンセル"), QStringLiteral("終了")}));
  }
  // The keyboard has to return to the main window after the box. The window may become active
  // again a little later, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == mainWidget.data(); }));
}

namespace {

// Answers only the question for the size limits, with an outer size that includes frame and title
// bar, and leaves everything else to the default.
LRESULT SizedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETMINMAXINFO) {
    ((MINMAXINFO*)lParam)->ptMinTrackSize = {640, 480};
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST(QtWindowSize, SmallestSizeIsTheOneTheProcedureGives) {
  WNDCLASS wc{};
  wc.lpfnWndProc = SizedWindowProc;
  wc.lpszClassName = "QtSizedWindow";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND hwnd = CreateWindow("QtSizedWindow", "大きさ", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  QWidget* widget = QtWidgetOf(hwnd);
  ShowWindow(hwnd, SW_SHOWDEFAULT);
  // Qt's minimum applies to the client area, so the outer 640 x 480 has to arrive without the
  // frame, as 632 x 453. The resize to 200 x 150 must then stop there.
  EXPECT_EQ(widget->minimumSize(), QSize(632, 453));
  widget->resize(200, 150);
  EXPECT_EQ(widget->size(), QSize(632, 453));
  DestroyWindow(hwnd);
  MSG m;
  // Empties the queue, so that nothing left from this window reaches a later test.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Rounding would put 20.5, 30.75 at 21, 31, the pixel beside the one the pointer is on. Press,
// move and release are all tried, since a difference between them would make a drag jump.
TEST_F(QtWindowTest, PointerPositionsAreFlooredToTheirLogicalPixel) {
  struct Row {
    QPointF at;
    int x, y;
  } rows[] = {{{20.5, 30.75}, 20, 30}, {{20.99, 30.5}, 20, 30}, {{21.0, 31.0}, 21, 31}, {{0.5, 0.25}, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at.x());
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
      recorded.clear();
      QPointF global = mainWidget->mapToGlobal(row.at);
      QMouseEvent event(type, row.at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(mainWidget, &event);
      Pump();
      ASSERT_FALSE(recorded.empty());
      EXPECT_EQ(GET_X_LPARAM(recorded.back().lParam), row.x);
      EXPECT_EQ(GET_Y_LPARAM(recorded.back().lParam), row.y);
    }
  }
}

TEST_F(QtWindowTest, KeysCarryCtrlAndTheWheelItsTurn) {
  struct Row {
    Qt::KeyboardModifiers modifiers;
    bool ctrl, shift;
  } rows[] = {{Qt::ControlModifier, true, false},
              {Qt::NoModifier, false, false},
              {Qt::ControlModifier | Qt::ShiftModifier, true, true},
              {Qt::ShiftModifier, false, true}};
  for (const Row& row : rows) {
    recorded.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, row.modifiers);
    QApplication::sendEvent(mainWidget, &press);
    Pump();
    ASSERT_EQ(Messages(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Messages(WM_KEYDOWN)[0].wParam, (WPARAM)90);
    // GetKeyState is negative while a key is down. No real key is pressed here, so the state has
    // to come from the event's modifiers, and a later event without them must clear it again.
    EXPECT_EQ(GetKeyState(VK_CONTROL) < 0, row.ctrl);
    EXPECT_EQ(GetKeyState(VK_SHIFT) < 0, row.shift);
  }
  recorded.clear();
  QPointF at(100.5, 120.5);
  QWheelEvent wheel(at, mainWidget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(mainWidget, &wheel);
  Pump();
  auto wheels = Messages(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  // The turn is signed, and HIWORD alone would read -120 as 65416.
  EXPECT_EQ((int16_t)HIWORD(wheels[0].wParam), -120);
  EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 100);
  EXPECT_EQ(GET_Y_LPARAM(wheels[0].lParam), 120);
}

TEST_F(QtWindowTest, HexPanelKeepsCtrlAAndCtrlC) {
  HWND editHwnd = AddEdit(255, 450, 380, 180, 50);
  SetWindowText(editHwnd, "0x00,0x11,\r\n0x22,0x33,");
  auto* edit = static_cast<QPlainTextEdit*>(QtWidgetOf(editHwnd));
  ASSERT_TRUE(QTest::qWaitForWindowActive(mainWidget));
  QWindow* window = mainWidget->windowHandle();
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(540, 405));
  ASSERT_EQ(QApplication::focusWidget(), edit);
  // A known text goes in first, so that the last check can pass only if Ctrl+C really copied.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  recorded.clear();
  QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
  Pump();
  EXPECT_TRUE(Messages(WM_KEYDOWN).empty()) << "the window does not hear the panel's keys";
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("0x00,0x11,\n0x22,0x33,"));
}

TEST_F(QtWindowTest, SigtermAndSighupEndTheSessionAlsoWithADialogOpen) {
  // Installs the handling under test, without which the raised signal would end the test process.
  QtCatchEndSession();
  for (int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    // The first signal destroys the window, so the second round needs a new one.
    if (!mainWidget) SetUp();
    // A message box is open when the signal comes: it is closed and the window hears the end.
    WhenModal<QMessageBox>([signal](QMessageBox*) { raise(signal); });
    MessageBox(main, "開いたまま", "エラー", MB_OK);
    MSG m;
    // The wait is bounded at 100 turns of 5 ms. GetMessage would block on an empty queue, so
    // PeekMessage looks first and leaves the message in place.
    for (int i = 0; i < 100 && mainWidget && Messages(WM_ENDSESSION).empty(); i++) {
      while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE) && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
      QTest::qWait(5);
    }
    ASSERT_EQ(Messages(WM_ENDSESSION).size(), 1u);
    EXPECT_TRUE(mainWidget.isNull()) << "its default destroys the window";
  }
  // Gives both signals their default back, so that the test program can again be ended by them.
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
}

// The factor goes to the nearest whole number, with 1.5 going up to 2 and 1.25 down to 1. A text
// that is not a number stays as it is.
TEST(QtHighDpi, FractionalScaleFactorBecomesWhole) {
  struct Row {
    const char* given;
    const char* after;
  } rows[] = {{"1.5", "2"}, {"1.25", "1"}, {"2", "2"}, {"0.6", "1"}, {"2.75", "3"}, {"x", "x"}};
  const char* was = getenv("QT_SCALE_FACTOR");
  // Copied, because setenv may change the memory that getenv's pointer refers to. The old value,
  // or its absence, is put back after the loop.
  std::string kept = was ? was : "";
  for (const Row& row : rows) {
    setenv("QT_SCALE_FACTOR", row.given, 1);
    QtPrepareHighDpi();
    EXPECT_STREQ(getenv("QT_SCALE_FACTOR"), row.after) << row.given;
  }
  if (was)
    setenv("QT_SCALE_FACTOR", kept.c_str(), 1);
  else
    unsetenv("QT_SCALE_FACTOR");
  EXPECT_EQ(QGuiApplication::highDpiScaleFactorRoundingPolicy(), Qt::HighDpiScaleFactorRoundingPolicy::Round);
}
