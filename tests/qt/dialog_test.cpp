// The Qt backend's modal dialogs, offscreen, driven from inside their own event loops: the file
// dialog with the record's title, filter, suffix, start folder and overwrite prompt, names that
// are not UTF-8 listed and returned as their bytes, the refusal of a path that does not fit the
// record's buffer, the message box, and the question of three answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/qt/qt_backend.h"
#include "tests/qt/test_window.h"

namespace {

const char bitmapFilter[] = "ビットマップ(*.bmp)\0*.bmp\0";  // the literal adds the last NUL

template <class T>
T* Child(QDialog* dialog, const char* name) {
  T* child = dialog->findChild<T*>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Types a path into the dialog's file name field and presses Return.
void TypePath(QDialog* dialog, const QString& path) {
  if (auto* field = Child<QLineEdit>(dialog, "fileNameEdit")) {
    field->setText(path);
    QTest::keyClick(field, Qt::Key_Return);
  }
}

// The names the dialog's list shows, top to bottom, in one column.
QStringList Column(QDialog* dialog, int column) {
  QStringList shown;
  if (auto* tree = Child<QTreeWidget>(dialog, "treeView"))
    for (int row = 0; row < tree->topLevelItemCount(); row++) shown << tree->topLevelItem(row)->text(column);
  return shown;
}

// Clicks, or double-clicks, the row of the list that shows name.
void ClickRow(QDialog* dialog, const QString& name, bool twice = false) {
  auto* tree = Child<QTreeWidget>(dialog, "treeView");
  QList<QTreeWidgetItem*> found = tree ? tree->findItems(name, Qt::MatchExactly) : QList<QTreeWidgetItem*>();
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  QPoint at = tree->visualItemRect(found[0]).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  if (twice) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void PressAccept(QDialog* dialog) {
  if (auto* box = dialog->findChild<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return QTest::mouseClick(b, Qt::LeftButton);
  ADD_FAILURE() << "no accept button";
}

// While dialog is open, a message box fails the test and is closed with the dialog, so that a
// name the dialog does not find ends the case instead of waiting for an answer.
void FailOnMessageBoxes(QDialog* dialog) {
  auto* poll = new QTimer(dialog);
  QObject::connect(poll, &QTimer::timeout, dialog, [dialog] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ADD_FAILURE() << "message box: " << box->text().toStdString();
      box->reject();
      dialog->reject();
    }
  });
  poll->start(5);
}

void WriteFile(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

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

  // Watches the next file dialog: records what it shows, then runs act on it. A dialog that act
  // leaves open is cancelled, so that a case whose choice fails ends.
  void OnFileDialog(const std::function<void(QDialog*)>& act) {
    WhenFileDialog([this, act](QDialog* dialog) {
      seen.title = dialog->windowTitle();
      seen.filters.clear();
      if (auto* combo = Child<QComboBox>(dialog, "fileTypeCombo"))
        for (int k = 0; k < combo->count(); k++) seen.filters << combo->itemText(k);
      if (auto* lookIn = Child<QLineEdit>(dialog, "lookInEdit")) seen.directory = lookIn->text();
      act(dialog);
      QTimer::singleShot(0, dialog, [dialog] {
        if (dialog->isVisible()) dialog->reject();
      });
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
  OnFileDialog([this](QDialog* dialog) { TypePath(dialog, In("ドット絵")); });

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
    bool typedFirst = false;  // the name typed before the filter is chosen
  } cases[] = {
      {0, "hero", "hero.bmp", 1},
      {1, "hero", "hero.png", 2},
      {1, "hero.bmp", "hero.bmp", 2},        // a name with an extension keeps it
      {2, "hero", "hero.bmp", 3},            // a filter without one: the record's default
      {1, "hero.bmp", "hero.png", 2, true},  // a typed extension follows the filter chosen after
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    memset(path, 0, sizeof path);
    ofn.nFilterIndex = 1;
    OnFileDialog([this, c](QDialog* dialog) {
      auto* combo = Child<QComboBox>(dialog, "fileTypeCombo");
      auto* field = Child<QLineEdit>(dialog, "fileNameEdit");
      ASSERT_TRUE(combo && field);
      if (c.typedFirst) field->setText(In(c.typed));
      for (int k = 0; k < c.downs; k++) QTest::keyClick(combo, Qt::Key_Down);
      if (!c.typedFirst) field->setText(In(c.typed));
      QTest::keyClick(field, Qt::Key_Return);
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
  QString named;
  OnFileDialog([&named](QDialog* dialog) {
    auto* field = Child<QLineEdit>(dialog, "fileNameEdit");
    ASSERT_NE(field, nullptr);
    named = field->text();
    EXPECT_EQ(dialog->focusWidget(), field) << "the name field has the keys when the dialog opens";
    QTest::keyClick(field, Qt::Key_Return);
  });

  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(seen.directory, In("前回"));
  EXPECT_EQ(named, QStringLiteral("sheet.bmp"));
  EXPECT_EQ(QString::fromUtf8(path), earlier);
}

TEST_F(QtDialogTest, CancelLeavesThePathBufferAlone) {
  strcpy(path, "/nowhere/kept.bmp");
  OnFileDialog([](QDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_STREQ(path, "/nowhere/kept.bmp");
}

TEST_F(QtDialogTest, PathLongerThanTheBufferIsRefusedNotCut) {
  ofn.nMaxFile = 8;
  strcpy(path, "keep");
  OnFileDialog([this](QDialog* dialog) {
    OnMessageBox();
    TypePath(dialog, In("long-name"));
  });
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(seen.boxText, QStringLiteral("パスが長すぎます。"));
  EXPECT_STREQ(path, "keep");
}

// A name the dialog may not take brings a message box and leaves the dialog open: on save an
// existing file when the record asks (Return answers No), on open a file that is not there.
TEST_F(QtDialogTest, ANameThatMayNotBeTakenIsAskedAboutOrRefused) {
  WriteFile(In("old.bmp").toStdString());
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  struct Case {
    bool save;
    DWORD flags;
    const char* typed;
    const char* box;  // the message box's text, null when the name is taken without one
  } cases[] = {
      {true, OFN_OVERWRITEPROMPT, "old", "old.bmp は既に存在します。\n置き換えますか?"},
      {true, 0, "old", nullptr},
      {false, 0, "none.bmp", "none.bmp\nファイルが見つかりません。\n正しいファイル名が入力されているかを確認してください。"},
      {false, 0, "old", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.save ? "save " : "open ") + c.typed);
    memset(path, 0, sizeof path);
    ofn.Flags = c.flags;
    seen.boxText.clear();
    bool openAfterTheBox = false;
    OnFileDialog([&](QDialog* dialog) {
      if (c.box)
        WhenModal<QMessageBox>([&, dialog](QMessageBox* box) {
          seen.boxText = box->text();
          QTest::keyClick(box, Qt::Key_Return);
          QTimer::singleShot(0, dialog, [&, dialog] {
            openAfterTheBox = dialog->isVisible();
            dialog->reject();
          });
        });
      TypePath(dialog, QString::fromUtf8(c.typed));
    });
    BOOL taken = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    if (c.box) {
      EXPECT_FALSE(taken);
      EXPECT_EQ(seen.boxText, QString::fromUtf8(c.box));
      EXPECT_TRUE(openAfterTheBox);
      EXPECT_EQ(path[0], '\0');
    } else {
      EXPECT_TRUE(taken);
      EXPECT_EQ(QString::fromUtf8(path), In("old.bmp"));
    }
  }
}

// A folder as an old archive leaves it: names in Shift_JIS beside UTF-8 ones. The list shows the
// folders, then the files the filter matches (not the text file, not the hidden bitmap), each
// name readable; however an entry is chosen, the path returned holds its bytes.
TEST_F(QtDialogTest, NamesThatAreNotUtf8AreListedAndReturnedAsTheirBytes) {
  const std::string dir = QFile::encodeName(folder.path()).toStdString();
  const std::string sjisBitmap = "\x83\x65\x83\x58\x83\x67.bmp";  // テスト.bmp
  const std::string sjisFolder = "\x83\x74\x83\x48\x83\x8B\x83\x5F";  // フォルダ
  const std::string neither = "\xFF.bmp";                         // neither UTF-8 nor Shift_JIS
  // QTemporaryDir passes over these names when it removes the folder, like the rest of Qt.
  struct Remove {
    std::string dir, folder;
    std::vector<std::string> files;
    ~Remove() {
      for (const std::string& f : files) unlink((dir + "/" + f).c_str());
      rmdir((dir + "/" + folder).c_str());
    }
  } remove{dir, sjisFolder, {sjisBitmap, neither, sjisFolder + "/中.bmp"}};
  ASSERT_EQ(mkdir((dir + "/" + sjisFolder).c_str(), 0755), 0);
  for (const std::string& name : {sjisBitmap, std::string("ドット絵.bmp"), neither, std::string("メモ.txt"),
                                  std::string(".隠し.bmp"), sjisFolder + "/中.bmp"})
    WriteFile(dir + "/" + name);
  const QString shownBitmap = QStringLiteral("テスト.bmp");
  struct Case {
    const char* how;
    std::string start;  // the path buffer when the dialog opens; empty: the record's folder
    std::function<void(QDialog*)> choose;
    std::string returned;
  } cases[] = {
      {"clicked, then the accept button", "",
       [&](QDialog* d) {
         ClickRow(d, shownBitmap);
         PressAccept(d);
       },
       sjisBitmap},
      {"double-clicked", "", [&](QDialog* d) { ClickRow(d, shownBitmap, true); }, sjisBitmap},
      {"its shown name typed", "", [&](QDialog* d) { TypePath(d, shownBitmap); }, sjisBitmap},
      {"typed without its extension", "", [&](QDialog* d) { TypePath(d, QStringLiteral("テスト")); }, sjisBitmap},
      {"clicked, then Return in the list", "",
       [&](QDialog* d) {
         ClickRow(d, QStringLiteral("\uFFFD.bmp"));
         QTest::keyClick(Child<QTreeWidget>(d, "treeView"), Qt::Key_Return);
       },
       neither},
      {"a path through the folder typed", "", [&](QDialog* d) { TypePath(d, QStringLiteral("フォルダ/中.bmp")); },
       sjisFolder + "/中.bmp"},
      {"the folder double-clicked, then a name typed", "",
       [&](QDialog* d) {
         ClickRow(d, QStringLiteral("フォルダ"), true);
         EXPECT_EQ(Column(d, 0), QStringList{QStringLiteral("中.bmp")});
         TypePath(d, QStringLiteral("中.bmp"));
       },
       sjisFolder + "/中.bmp"},
      {"started in the folder, then up", dir + "/" + sjisFolder + "/中.bmp",
       [&](QDialog* d) {
         EXPECT_EQ(Child<QLineEdit>(d, "fileNameEdit")->text(), QStringLiteral("中.bmp"));
         EXPECT_TRUE(Child<QLineEdit>(d, "lookInEdit")->text().endsWith(QStringLiteral("/フォルダ")));
         QTest::mouseClick(Child<QToolButton>(d, "upButton"), Qt::LeftButton);
         TypePath(d, shownBitmap);
       },
       sjisBitmap},
  };
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  QStringList names, kinds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    memset(path, 0, sizeof path);
    strcpy(path, c.start.c_str());
    OnFileDialog([&](QDialog* dialog) {
      FailOnMessageBoxes(dialog);
      if (c.start.empty()) {
        names = Column(dialog, 0);
        kinds = Column(dialog, 2);
      }
      c.choose(dialog);
    });
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(path), dir + "/" + c.returned);
    EXPECT_EQ(names, (QStringList{QStringLiteral("フォルダ"), shownBitmap, QStringLiteral("ドット絵.bmp"),
                                  QStringLiteral("\uFFFD.bmp")}));
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("フォルダ"), QStringLiteral("BMP ファイル"),
                                  QStringLiteral("BMP ファイル"), QStringLiteral("BMP ファイル")}));
  }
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

// The question of three answers on the real box: its labels in order, the default as asked,
// Return on the default, a click on the middle answer, and Escape or the box's close button
// giving the last; the focus back on the main window afterwards.
TEST_F(QtDialogTest, ThreeAnswerQuestionGivesEachAnswerAndEscapeGivesTheLast) {
  enum { pressReturn, pressEscape, clickMiddle, closeBox };
  struct Row {
    const char* name;
    UINT type;
    int act;
    int answer;
    const char* defaultLabel;
  } rows[] = {
      {"Return on the first", MB_DEFBUTTON1, pressReturn, IDYES, "保存"},
      {"Return on the second", MB_DEFBUTTON2, pressReturn, IDNO, "保存しない"},
      {"Return on the third", MB_DEFBUTTON3, pressReturn, IDCANCEL, "キャンセル"},
      {"the middle clicked", MB_DEFBUTTON1, clickMiddle, IDNO, "保存"},
      {"Escape", MB_DEFBUTTON1, pressEscape, IDCANCEL, "保存"},
      {"the box closed", MB_DEFBUTTON1, closeBox, IDCANCEL, "保存"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QString text, title, defaultLabel;
    QStringList labels;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      title = box->windowTitle();
      for (QAbstractButton* b : box->buttons()) labels << b->text();
      labels.sort();
      if (box->defaultButton()) defaultLabel = box->defaultButton()->text();
      QAbstractButton* middle = nullptr;
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("保存しない")) middle = b;
      switch (row.act) {
        case pressReturn: QTest::keyClick(box, Qt::Key_Return); break;
        case pressEscape: QTest::keyClick(box, Qt::Key_Escape); break;
        case clickMiddle: if (middle) QTest::mouseClick(middle, Qt::LeftButton); break;
        case closeBox: box->close(); break;
      }
    });
    int answer = MessageBoxChoice(main, "保存していない変更があります（シート）。保存しますか？", "確認", "保存",
                                  "保存しない", "キャンセル", row.type);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(text, QStringLiteral("保存していない変更があります（シート）。保存しますか？"));
    EXPECT_EQ(title, QStringLiteral("確認"));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("キャンセル"), QStringLiteral("保存"), QStringLiteral("保存しない")}));
    EXPECT_EQ(defaultLabel, QString::fromUtf8(row.defaultLabel));
  }
  EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == mainWidget.data(); }));
}
