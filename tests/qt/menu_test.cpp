// The menu bar on the Qt backend, offscreen: a window created with a menu bar is a frame holding
// a QMenuBar above the client area, which keeps its size; the items show their labels, shortcuts
// and states and follow the records; choosing one posts its command, WM_INITMENUPOPUP comes before
// a drop-down menu shows; Alt and F10 open the first menu, not while the edit control has the
// keys. Then the editor's own window: its menus, and its client area as the framebuffer shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/core.h"
#include "platform/qt/qt_backend.h"
#include "state/state.h"

namespace {

struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string firstItem;  // WM_INITMENUPOPUP: the first item's label as Qt had it then
};
std::vector<Heard> heard;
// Run by the window procedure at WM_INITMENUPOPUP.
std::function<void(HMENU)> onInitMenu;

LRESULT MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Heard h{msg, wParam, lParam, {}};
  if (msg == WM_INITMENUPOPUP) {
    if (onInitMenu) onInitMenu((HMENU)wParam);
    auto* menu = static_cast<QMenu*>(static_cast<Menu*>((HMENU)wParam)->native);
    if (menu && !menu->actions().isEmpty()) h.firstItem = menu->actions().first()->text().toStdString();
  }
  heard.push_back(h);
  if (msg == WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
  return msg == WM_INITMENUPOPUP ? 0 : DefWindowProc(hwnd, msg, wParam, lParam);
}

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    if (!GetMessage(&m, nullptr, 0, 0)) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

std::vector<Heard> HeardOf(UINT message) {
  std::vector<Heard> out;
  for (const Heard& h : heard)
    if (h.message == message) out.push_back(h);
  return out;
}

// The popup of the first drop-down menu, closed again: what Alt and F10 open.
bool FirstMenuOpened(QMenuBar* bar) {
  QApplication::processEvents();
  QWidget* popup = QApplication::activePopupWidget();
  bool opened = popup && popup == bar->actions().first()->menu();
  if (popup) popup->close();
  QApplication::processEvents();
  return opened;
}

const int fileId = 13, quitId = 44, gridId = 3;

// A window of its own class created 640 x 480 with a bar of two drop-down menus, shown.
class QtMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = MenuWindowProc;
      wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
      wc.lpszClassName = "QtMenuWindow";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    heard.clear();
    onInitMenu = nullptr;
    bar = CreateMenu();
    file = CreatePopupMenu();
    view = CreatePopupMenu();
    AppendMenu(file, MF_STRING, fileId, "開く\tCtrl+O");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_GRAYED, quitId, "終了\tCtrl+Q");
    AppendMenu(view, MF_STRING, gridId, "グリッド");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "ファイル");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)view, "表示");
    main = CreateWindow("QtMenuWindow", "メニュー窓", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                        nullptr, bar, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    client = QtWidgetOf(main);
    ShowWindow(main, SW_SHOWDEFAULT);
    UpdateWindow(main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
    qbar = client->window()->findChild<QMenuBar*>();
    ASSERT_NE(qbar, nullptr);
    Pump();
    heard.clear();
  }
  void TearDown() override {
    onInitMenu = nullptr;
    if (client) DestroyWindow(main);
    Pump();
  }

  QList<QAction*> Items(int menu) { return qbar->actions()[menu]->menu()->actions(); }

  HMENU bar = nullptr, file = nullptr, view = nullptr;
  HWND main = nullptr;
  QPointer<QWidget> client;
  QMenuBar* qbar = nullptr;
};

}  // namespace

TEST_F(QtMenuTest, BarSitsAboveTheClientAreaWhichKeepsItsSize) {
  QWidget* frame = client->window();
  ASSERT_NE(frame, client.data());
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("メニュー窓"));
  EXPECT_EQ(client->size(), QSize(632, 453));
  EXPECT_EQ(main->fbWidth, 632);
  EXPECT_EQ(main->fbHeight, 453);
  ASSERT_GT(qbar->height(), 0);
  EXPECT_EQ(qbar->geometry(), QRect(0, 0, 632, qbar->height()));
  EXPECT_EQ(client->geometry(), QRect(0, qbar->height(), 632, 453));
  EXPECT_EQ(frame->size(), QSize(632, 453 + qbar->height()));
  EXPECT_EQ(GetMenu(main), bar);

  // The title and a resize go to the frame; the client area follows it below the bar.
  SetWindowText(main, "ドッタリオ");
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("ドッタリオ"));
  frame->resize(700, 500);
  QApplication::processEvents();
  Pump();
  EXPECT_EQ(client->size(), QSize(700, 500 - qbar->height()));
  EXPECT_EQ(main->fbWidth, 700);
  EXPECT_EQ(main->fbHeight, 500 - qbar->height());

  // Taken away, the bar leaves the frame as large as the client area, which keeps its size.
  int barHeight = qbar->height();
  SetMenu(main, nullptr);
  QApplication::processEvents();
  Pump();
  EXPECT_EQ(frame->findChild<QMenuBar*>(), nullptr);
  EXPECT_EQ(frame->size(), QSize(700, 500 - barHeight));
  EXPECT_EQ(client->geometry(), QRect(0, 0, 700, 500 - barHeight));
  EXPECT_EQ(GetMenu(main), nullptr);
  EXPECT_TRUE(DestroyMenu(bar));  // no longer the window's to destroy
}

TEST_F(QtMenuTest, ItemsShowTheirLabelsShortcutsAndStatesAndFollowTheRecords) {
  ASSERT_EQ(qbar->actions().size(), 2);
  EXPECT_EQ(qbar->actions()[0]->text(), QStringLiteral("ファイル"));
  EXPECT_EQ(qbar->actions()[1]->text(), QStringLiteral("表示"));
  QList<QAction*> items = Items(0);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("開く\tCtrl+O"));
  EXPECT_TRUE(items[0]->isEnabled());
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), QStringLiteral("終了\tCtrl+Q"));
  EXPECT_FALSE(items[2]->isEnabled());
  // The shortcut is only shown: no action takes a key.
  for (QAction* a : items) EXPECT_TRUE(a->shortcut().isEmpty());

  EXPECT_EQ(EnableMenuItem(bar, quitId, MF_BYCOMMAND | MF_ENABLED), (UINT)MF_GRAYED);
  EXPECT_TRUE(items[2]->isEnabled());
  EXPECT_TRUE(ModifyMenu(file, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, fileId, "開き直す"));
  EXPECT_EQ(items[0]->text(), QStringLiteral("開き直す"));
  EXPECT_FALSE(items[0]->isEnabled());
  EXPECT_EQ(EnableMenuItem(bar, 99, MF_BYCOMMAND | MF_GRAYED), (UINT)-1);
  AppendMenu(view, MF_STRING, 14, "W_View");
  ASSERT_EQ(Items(1).size(), 2);
  EXPECT_EQ(Items(1)[1]->text(), QStringLiteral("W_View"));
}

TEST_F(QtMenuTest, ChoosingAnItemPostsItsCommandAndAGreyedOneNothing) {
  Items(1)[0]->trigger();
  Items(0)[2]->trigger();  // greyed
  Pump();
  std::vector<Heard> commands = HeardOf(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, (WPARAM)gridId);
  EXPECT_EQ(commands[0].lParam, 0);
}

TEST_F(QtMenuTest, InitMenuPopupComesBeforeTheMenuShowsAndWhatItChangesShows) {
  onInitMenu = [this](HMENU popup) {
    if (popup == view) ModifyMenu(view, gridId, MF_BYCOMMAND | MF_STRING, gridId, "グリッド\tG");
  };
  QAction* viewTitle = qbar->actions()[1];
  qbar->setActiveAction(viewTitle);
  QApplication::processEvents();
  std::vector<Heard> inits = HeardOf(WM_INITMENUPOPUP);
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ((HMENU)inits[0].wParam, view);
  EXPECT_EQ(LOWORD(inits[0].lParam), 1);
  EXPECT_EQ(QApplication::activePopupWidget(), viewTitle->menu());
  EXPECT_EQ(Items(1)[0]->text(), QStringLiteral("グリッド\tG"));
  viewTitle->menu()->close();
  QApplication::processEvents();
}

TEST_F(QtMenuTest, AltAndF10OpenTheFirstMenuNotWhileTheEditHasTheKeys) {
  HWND editHwnd = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 450, 380, 180, 50, main,
                               (HMENU)255, nullptr, nullptr);
  auto* edit = static_cast<QPlainTextEdit*>(QtWidgetOf(editHwnd));
  ASSERT_TRUE(QTest::qWaitForWindowActive(client->window()));
  QWindow* window = client->window()->windowHandle();
  struct Row {
    const char* what;
    bool onEdit;
    std::function<void()> keys;
    bool opens;
  };
  auto alt = [window] {
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
  };
  auto f10 = [window] { QTest::keyClick(window, Qt::Key_F10); };
  auto altWithKey = [window] {
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
  };
  const Row rows[] = {
      {"Alt", false, alt, true},          {"F10", false, f10, true},
      {"Alt with a key", false, altWithKey, false},
      {"Alt in the edit", true, alt, false}, {"F10 in the edit", true, f10, false},
      {"Alt once the window has the keys again", false, alt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      client->mapTo(client->window(), row.onEdit ? QPoint(540, 405) : QPoint(300, 100)));
    ASSERT_EQ(QApplication::focusWidget(), row.onEdit ? static_cast<QWidget*>(edit) : client.data());
    Pump();
    heard.clear();
    row.keys();
    EXPECT_EQ(FirstMenuOpened(qbar), row.opens);
    Pump();
    EXPECT_EQ(HeardOf(WM_INITMENUPOPUP).size(), row.opens ? 1u : 0u);
    if (row.onEdit) {
      EXPECT_TRUE(HeardOf(WM_KEYDOWN).empty()) << "the window heard the edit's keys";
    }
  }
}

// ---- the editor's window -----------------------------------------------------------------------

TEST(QtEditorMenu, EditorWindowHasItsMenusAndItsClientAreaShowsTheFramebuffer) {
  // The start-up files the build draws beside the programs, one folder up from this one.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  std::string dir(exe);
  dir.erase(dir.rfind('/'));
  dir.erase(dir.rfind('/'));
  ASSERT_EQ(access((dir + "/tool.tpt").c_str(), R_OK), 0);
  ASSERT_EQ(access((dir + "/data.bmp").c_str(), R_OK), 0);
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);

  HWND hwnd = CreateMainWindow(SW_SHOWDEFAULT);
  ASSERT_NE(hwnd, nullptr);
  QPointer<QWidget> client = QtWidgetOf(hwnd);
  QWidget* frame = client->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  Pump();
  auto* qbar = frame->findChild<QMenuBar*>();
  ASSERT_NE(qbar, nullptr);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("ドッタリオ"));
  EXPECT_EQ(client->size(), QSize(632, 453));
  EXPECT_EQ(frame->size(), QSize(632, 453 + qbar->height()));
  EXPECT_EQ(frame->minimumSize(), QSize(632, 453 + qbar->height()));

  QStringList titles;
  for (QAction* a : qbar->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"ファイル", "編集", "表示", "パレット", "アニメーション", "ヘルプ"}));
  struct Row {
    int menu, item;
    const char* text;
  };
  const Row rows[] = {{0, 0, "開く\tCtrl+O"}, {0, 1, "保存\tCtrl+S"}, {0, 10, "終了\tCtrl+Q"},
                      {1, 2, "UNDO"},        {2, 0, "拡大\tI"},      {2, 5, "マップモード\tM"},
                      {3, 0, "パレットを読み込む"}, {3, 1, "パレットを書き出す"}, {3, 18, "15番の色と交換"},
                      {5, 0, "キー操作"}};
  for (const Row& row : rows) {
    QList<QAction*> items = qbar->actions()[row.menu]->menu()->actions();
    ASSERT_GT(items.size(), row.item);
    EXPECT_EQ(items[row.item]->text(), QString::fromUtf8(row.text));
  }

  // The client area shows the framebuffer exactly (its controls left out): the bar covers none of it.
  QImage shown(632, 453, QImage::Format_RGB32);
  client->render(&shown, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  ASSERT_EQ(shown.size(), QSize(632, 453));
  int differ = 0;
  for (int y = 0; y < 453; y++)
    for (int x = 0; x < 632; x++)
      differ += (shown.pixel(x, y) & 0xFFFFFF) != (hwnd->framebuffer[(size_t)y * 632 + x] & 0xFFFFFF);
  EXPECT_EQ(differ, 0);

  // Opened, 編集 shows 元に戻す greyed while there is no step; グリッド chosen is the grid button.
  QAction* edit = qbar->actions()[1];
  qbar->setActiveAction(edit);
  QApplication::processEvents();
  QList<QAction*> editItems = edit->menu()->actions();
  EXPECT_EQ(editItems[0]->text(), QString::fromStdString(StepItemText("元に戻す", UndoStepName()) + "\tCtrl+Z"));
  EXPECT_EQ(editItems[0]->isEnabled(), UndoStepName()[0] != 0);
  edit->menu()->close();
  int grid = gridOn;
  qbar->actions()[2]->menu()->actions()[2]->trigger();
  Pump();
  EXPECT_NE(gridOn, grid);

  // Alt and F10 open ファイル from the client area, not from the hex panel.
  QWindow* window = frame->windowHandle();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  for (bool onPanel : {false, true}) {
    SCOPED_TRACE(onPanel ? "hex panel" : "client area");
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      client->mapTo(frame, onPanel ? QPoint(540, 405) : QPoint(600, 300)));
    ASSERT_EQ(QApplication::focusWidget() == client.data(), !onPanel);
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(FirstMenuOpened(qbar), !onPanel) << "Alt";
    QTest::keyClick(window, Qt::Key_F10);
    EXPECT_EQ(FirstMenuOpened(qbar), !onPanel) << "F10";
    Pump();
  }

  DestroyWindow(hwnd);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_TRUE(client.isNull());
  ASSERT_EQ(chdir(before), 0);
}
