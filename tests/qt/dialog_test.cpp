// The Qt backend's modal dialogs, offscreen, driven from inside their own event loops: the file
// dialog with the record's title, filter, suffix, start folder and overwrite prompt, the refusal
// of a path that does not fit the record's buffer, and the message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

#include "platform/qt/qt_backend.h"
#include "tests/qt/test_window.h"

namespace {

const char bitmapFilter[] = "ビットマップ(*.bmp)\0*.bmp\0";  // the literal adds the last NUL

// Types a path into the dialog's file name field and presses Return.
void TypePath(QFileDialog* dialog, const QString& path) {
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  field->setText(path);
  QTest::keyClick(field, Qt::Key_Return);
}

struct Seen {
  QString title;
  QStringList filters;
  QString directory;
  QString boxText;
};

class QtDialogTest : public QtWindowTest {
 protected:
  void SetUp() override {
    QtWindowTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    memset(path, 0, sizeof path);
    ofn = OPENFILENAME{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = main;
    ofn.lpstrFilter = bitmapFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrDefExt = "bmp";
  }

  QString In(const char* name) const { return QDir(folder.path()).filePath(QString::fromUtf8(name)); }

  // Watches the next file dialog: records what it shows, then runs act on it.
  void OnFileDialog(const std::function<void(QFileDialog*)>& act) {
    WhenModal<QFileDialog>([this, act](QFileDialog* dialog) {
      seen.title = dialog->windowTitle();
      seen.filters = dialog->nameFilters();
      seen.directory = dialog->directory().absolutePath();
      act(dialog);
    });
  }
  // Watches the next message box: records its text and presses its default button.
  void OnMessageBox() {
    WhenModal<QMessageBox>([this](QMessageBox* box) {
      seen.boxText = box->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
  }

  QTemporaryDir folder;
  char path[4096];
  OPENFILENAME ofn;
  Seen seen;
};

}  // namespace

TEST_F(QtDialogTest, SaveDialogShowsTheRecordAndReturnsTheTypedPathWithItsSuffix) {
  ofn.lpstrTitle = "名前を付けて保存";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  OnFileDialog([this](QFileDialog* dialog) { TypePath(dialog, In("ドット絵")); });

  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(QString::fromUtf8(path), In("ドット絵.bmp"));
  EXPECT_EQ(seen.title, QStringLiteral("名前を付けて保存"));
  EXPECT_EQ(seen.filters, QStringList{QStringLiteral("ビットマップ(*.bmp)")});
  EXPECT_EQ(seen.directory, QDir(folder.path()).absolutePath());
}

TEST_F(QtDialogTest, ABareNameGetsTheChosenFiltersExtension) {
  static const char sheetFilters[] = "ビットマップ(*.bmp)\0*.bmp\0PNG画像(*.png)\0*.png\0すべて(*)\0*\0";
  ofn.lpstrFilter = sheetFilters;
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  struct Case {
    int downs;             // the filter chosen in the dialog: the first one, moved down this often
    const char* typed;
    const char* written;
    DWORD index;
  } cases[] = {
      {0, "hero", "hero.bmp", 1},
      {1, "hero", "hero.png", 2},
      {1, "hero.bmp", "hero.bmp", 2},  // a name with an extension keeps it
      {2, "hero", "hero.bmp", 3},      // a filter without one: the record's default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    memset(path, 0, sizeof path);
    ofn.nFilterIndex = 1;
    OnFileDialog([this, c](QFileDialog* dialog) {
      auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(combo, nullptr);
      for (int k = 0; k < c.downs; k++) QTest::keyClick(combo, Qt::Key_Down);
      TypePath(dialog, In(c.typed));
    });
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(path), In(c.written).toStdString());
    EXPECT_EQ(ofn.nFilterIndex, c.index);
  }
}

TEST_F(QtDialogTest, OpenDialogStartsAtThePathOfTheLastUse) {
  QDir(folder.path()).mkdir(QStringLiteral("前回"));
  QString earlier = In("前回/sheet.bmp");
  QFile file(earlier);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  strcpy(path, earlier.toUtf8().constData());
  ofn.lpstrTitle = "開く";
  // The folder and file name come from the path buffer, so Return alone takes the same file.
  OnFileDialog([](QFileDialog* dialog) {
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Return);
  });

  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(seen.directory, In("前回"));
  EXPECT_EQ(QString::fromUtf8(path), earlier);
}

TEST_F(QtDialogTest, CancelLeavesThePathBufferAlone) {
  strcpy(path, "/nowhere/kept.bmp");
  OnFileDialog([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_STREQ(path, "/nowhere/kept.bmp");
}

TEST_F(QtDialogTest, PathLongerThanTheBufferIsRefusedNotCut) {
  ofn.nMaxFile = 8;
  strcpy(path, "keep");
  OnFileDialog([this](QFileDialog* dialog) {
    OnMessageBox();
    TypePath(dialog, In("long-name"));
  });
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(seen.boxText, QStringLiteral("パスが長すぎます。"));
  EXPECT_STREQ(path, "keep");
}

TEST_F(QtDialogTest, OverwriteIsAskedAndRefusedByDefault) {
  QString existing = In("old.bmp");
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("old");
  file.close();
  ofn.Flags = OFN_OVERWRITEPROMPT;
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  OnFileDialog([this, existing](QFileDialog* dialog) {
    // Return in the question takes its default answer; the dialog then stays open until cancelled.
    WhenModal<QMessageBox>([this, dialog](QMessageBox* box) {
      seen.boxText = box->text();
      QTest::keyClick(box, Qt::Key_Return);
      QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    });
    TypePath(dialog, existing);
  });
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_FALSE(seen.boxText.isEmpty());
  EXPECT_EQ(path[0], '\0');
}

TEST_F(QtDialogTest, MessageBoxShowsTextAndTitleWithOneButtonAndGivesTheFocusBack) {
  QString title;
  QString text;
  int buttons = 0;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    buttons = (int)box->buttons().size();
    QTest::keyClick(box, Qt::Key_Return);
  });
  MessageBox(main, "data.bmp が読めません", "エラー", MB_OK);
  EXPECT_EQ(title, QStringLiteral("エラー"));
  EXPECT_EQ(text, QStringLiteral("data.bmp が読めません"));
  EXPECT_EQ(buttons, 1);
  EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == mainWidget.data(); }));
}
