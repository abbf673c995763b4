// The Qt backend's modal dialogs, offscreen, driven from inside their own event loops: the file
// dialog with the record's title, filter, suffix, start folder and overwrite prompt, names that
// are not UTF-8 listed and returned as their bytes, the refusal of a path that does not fit the
// record's buffer; the list sorted by each column, hidden files, one date form, the filter of
// every picture, the preview of the picture under the list's cursor, the places, the folder each
// kind of dialog keeps, the name completing as it is typed, every part reached from the keys;
// the message box, and the question of three answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/qt_backend.h"
#include "sheet/sheet.h"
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
  // Each case remembers into a state folder of its own, so that what one case's dialogs keep
  // (folders, the order, the hidden switch) never reaches another.
  void SetUp() override {
    QtWindowTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(state.isValid());
    const char* before = getenv("XDG_STATE_HOME");
    stateBefore = before ? before : "";
    setenv("XDG_STATE_HOME", state.path().toUtf8().constData(), 1);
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

  void TearDown() override {
    SetFileDialogPictures(nullptr, nullptr);
    setenv("XDG_STATE_HOME", stateBefore.c_str(), 1);
    QtWindowTest::TearDown();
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
  QTemporaryDir state;
  std::string stateBefore;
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

// ---- the list, the filters, the preview, the places, the memory ---------------------------------

namespace {

const char allFilter[] = "すべて(*)\0*\0";
const char sheetFilters[] = "ビットマップ(*.bmp)\0*.bmp\0PNG画像(*.png)\0*.png\0";

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int k = 0; k < bytes; k++) out.push_back((uint8_t)(value >> (8 * k)));
}

// A bitmap with a 40-byte header, rows bottom-up: 4 bits per pixel (pixel gives the index into
// table, 16 entries) or 24 (pixel gives 0x00RRGGBB).
std::vector<uint8_t> Bitmap(int width, int height, int bits, const std::function<uint32_t(int, int)>& pixel,
                            const std::vector<uint32_t>& table = {}) {
  int stride = (width * bits + 31) / 32 * 4;
  int tableBytes = bits == 4 ? 64 : 0;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put(out, (uint32_t)(54 + tableBytes + stride * height), 4);
  Put(out, 0, 4);
  Put(out, (uint32_t)(54 + tableBytes), 4);
  Put(out, 40, 4);
  Put(out, (uint32_t)width, 4);
  Put(out, (uint32_t)height, 4);
  Put(out, 1, 2);
  Put(out, (uint32_t)bits, 2);
  for (int k = 0; k < 6; k++) Put(out, 0, 4);
  for (int k = 0; k < tableBytes / 4; k++) Put(out, table[(size_t)k], 4);
  for (int y = height - 1; y >= 0; y--) {
    std::vector<uint8_t> row((size_t)stride, 0);
    for (int x = 0; x < width; x++) {
      uint32_t v = pixel(x, y);
      if (bits == 4) {
        row[(size_t)x / 2] |= (uint8_t)(x % 2 ? v : v << 4);
      } else {
        row[(size_t)x * 3] = (uint8_t)v;
        row[(size_t)x * 3 + 1] = (uint8_t)(v >> 8);
        row[(size_t)x * 3 + 2] = (uint8_t)(v >> 16);
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Sets the modification time of path to a local time.
void SetModified(const std::string& path, int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = mktime(&t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The places the dialog lists, top to bottom.
QStringList Places(QDialog* dialog) {
  QStringList shown;
  if (auto* list = Child<QListWidget>(dialog, "placesList"))
    for (int row = 0; row < list->count(); row++) shown << list->item(row)->text();
  return shown;
}

// The dialog's keys (Ctrl+H, Ctrl+L, Ctrl+1 to Ctrl+4, the labels' Alt keys) work in the
// active window: the case waits until the dialog is that window, as it is once shown on a screen.
void Activate(QDialog* dialog) {
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
}

void ClickHeading(QDialog* dialog, int column) {
  auto* tree = Child<QTreeWidget>(dialog, "treeView");
  ASSERT_NE(tree, nullptr);
  QHeaderView* header = tree->header();
  QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The picture and the text the preview shows.
struct Shown {
  QImage picture;
  QString text;
};
Shown PreviewOf(QDialog* dialog) {
  Shown shown;
  if (auto* image = Child<QLabel>(dialog, "previewImage")) shown.picture = image->pixmap().toImage();
  if (auto* text = Child<QLabel>(dialog, "previewText")) shown.text = text->text();
  return shown;
}

}  // namespace

// A click on a heading sorts by its column, a second one the other way round; Ctrl and the
// column's number do the same from the keys. Folders stay above the files, each sorted by the
// column (by name where it tells folders nothing). The order is kept for the next dialog.
TEST_F(QtDialogTest, ListSortsByEachColumnAndTheSameColumnAgainTheOtherWay) {
  const std::string dir = QFile::encodeName(folder.path()).toStdString();
  struct File {
    const char* name;
    int size;
    int year;
  } files[] = {{"a.png", 10, 2020}, {"b.bmp", 30, 2001}, {"c.bmp", 20, 2010}, {"d.txt", 40, 2015}};
  for (const File& f : files) {
    WriteBytes(dir + "/" + f.name, std::vector<uint8_t>((size_t)f.size, 'x'));
    SetModified(dir + "/" + f.name, f.year, 6, 1, 12, 0);
  }
  for (auto [name, year] : {std::pair{"alpha", 2005}, std::pair{"zeta", 2003}}) {
    ASSERT_EQ(mkdir((dir + "/" + name).c_str(), 0755), 0);
    SetModified(dir + "/" + name, year, 6, 1, 12, 0);
  }
  struct Step {
    const char* how;
    int column;  // the heading clicked, or the column whose Ctrl+number is pressed
    bool byKey;
    const char* order;  // the names, top to bottom
    Qt::SortOrder shown;
  } steps[] = {
      {"click サイズ", 1, false, "alpha zeta a.png c.bmp b.bmp d.txt", Qt::AscendingOrder},
      {"click サイズ again", 1, false, "zeta alpha d.txt b.bmp c.bmp a.png", Qt::DescendingOrder},
      {"Ctrl+3", 2, true, "alpha zeta b.bmp c.bmp a.png d.txt", Qt::AscendingOrder},
      {"click 更新日時", 3, false, "zeta alpha b.bmp c.bmp d.txt a.png", Qt::AscendingOrder},
      {"Ctrl+4 again", 3, true, "alpha zeta a.png d.txt c.bmp b.bmp", Qt::DescendingOrder},
      {"Ctrl+1", 0, true, "alpha zeta a.png b.bmp c.bmp d.txt", Qt::AscendingOrder},
      {"click 名前 again", 0, false, "zeta alpha d.txt c.bmp b.bmp a.png", Qt::DescendingOrder},
  };
  ofn.lpstrFilter = allFilter;
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  QString first, next;
  OnFileDialog([&](QDialog* dialog) {
    first = Column(dialog, 0).join(QLatin1Char(' '));
    Activate(dialog);
    auto* tree = Child<QTreeWidget>(dialog, "treeView");
    auto* field = Child<QLineEdit>(dialog, "fileNameEdit");
    ASSERT_TRUE(tree && field);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.how);
      if (step.byKey)
        QTest::keyClick(field, (Qt::Key)(Qt::Key_1 + step.column), Qt::ControlModifier);
      else
        ClickHeading(dialog, step.column);
      EXPECT_EQ(Column(dialog, 0).join(QLatin1Char(' ')), QString::fromUtf8(step.order));
      EXPECT_EQ(tree->header()->sortIndicatorSection(), step.column);
      EXPECT_EQ(tree->header()->sortIndicatorOrder(), step.shown);
    }
    dialog->reject();
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(first, QStringLiteral("alpha zeta a.png b.bmp c.bmp d.txt"));
  OnFileDialog([&](QDialog* dialog) { next = Column(dialog, 0).join(QLatin1Char(' ')); });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(next, QString::fromUtf8(steps[std::size(steps) - 1].order));
}

// Names that start with a dot show once the check box is on, by the pointer, by Space on it or
// by Ctrl+H from anywhere in the dialog; the next dialog starts as the last one was left.
TEST_F(QtDialogTest, HiddenFilesShowWithCtrlHOrTheCheckBox) {
  const std::string dir = QFile::encodeName(folder.path()).toStdString();
  for (const char* name : {"shown.bmp", ".hidden.bmp"}) WriteFile(dir + "/" + name);
  ASSERT_EQ(mkdir((dir + "/.config").c_str(), 0755), 0);
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  const QString without = QStringLiteral("shown.bmp"), with = QStringLiteral(".config .hidden.bmp shown.bmp");
  auto ClickCheck = [](QDialog* d) {
    auto* check = Child<QCheckBox>(d, "hiddenCheck");
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(8, check->height() / 2));
  };
  struct Step {
    const char* how;
    std::function<void(QDialog*)> toggle;
    bool on;
  } steps[] = {
      {"Ctrl+H in the name field",
       [](QDialog* d) { QTest::keyClick(Child<QLineEdit>(d, "fileNameEdit"), Qt::Key_H, Qt::ControlModifier); },
       true},
      {"a click on the check box", ClickCheck, false},
      {"Space on the check box",
       [](QDialog* d) {
         auto* check = Child<QCheckBox>(d, "hiddenCheck");
         check->setFocus();
         QTest::keyClick(check, Qt::Key_Space);
       },
       true},
      {"Ctrl+H in the list",
       [](QDialog* d) { QTest::keyClick(Child<QTreeWidget>(d, "treeView"), Qt::Key_H, Qt::ControlModifier); },
       false},
      {"a click again", ClickCheck, true},
  };
  bool startedOn = true;
  OnFileDialog([&](QDialog* dialog) {
    startedOn = Child<QCheckBox>(dialog, "hiddenCheck")->isChecked();
    Activate(dialog);
    EXPECT_EQ(Column(dialog, 0).join(QLatin1Char(' ')), without);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.how);
      step.toggle(dialog);
      EXPECT_EQ(Child<QCheckBox>(dialog, "hiddenCheck")->isChecked(), step.on);
      EXPECT_EQ(Column(dialog, 0).join(QLatin1Char(' ')), step.on ? with : without);
    }
    dialog->reject();
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_FALSE(startedOn);
  QString next;
  OnFileDialog([&](QDialog* dialog) { next = Column(dialog, 0).join(QLatin1Char(' ')); });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(next, with);
}

// Every date in one form, zero-padded, so that the column lines up.
TEST_F(QtDialogTest, DatesShowInOneForm) {
  const std::string dir = QFile::encodeName(folder.path()).toStdString();
  struct Case {
    const char* name;
    int year, month, day, hour, minute;
    const char* shown;
  } cases[] = {
      {"a.bmp", 2001, 2, 3, 4, 5, "2001/02/03 04:05"},
      {"b.bmp", 2026, 12, 25, 14, 48, "2026/12/25 14:48"},
      {"c.bmp", 1999, 10, 9, 0, 0, "1999/10/09 00:00"},
  };
  QStringList want;
  for (const Case& c : cases) {
    WriteFile(dir + "/" + c.name);
    SetModified(dir + "/" + c.name, c.year, c.month, c.day, c.hour, c.minute);
    want << QString::fromUtf8(c.shown);
  }
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  QStringList dates;
  OnFileDialog([&](QDialog* dialog) { dates = Column(dialog, 3); });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(dates, want);
}

// Once the editor has said which pictures it reads, an open dialog of pictures offers them all
// as its last filter and starts on it; the record's filters keep their places, and the index
// returned counts the new one too. Save dialogs and dialogs of other files are as the record says.
// A dialog whose filters list pictures has the preview beside its list; the others have none.
TEST_F(QtDialogTest, OpenDialogOfPicturesOffersEveryPictureItReadsLast) {
  SetFileDialogPictures(picturePatterns, PreviewPicture);
  for (const char* name : {"a.bmp", "b.png", "c.dib", "d.RLE", "e.txt", "f.map"}) WriteFile(In(name).toStdString());
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  const QString pictures = QStringLiteral("画像 (*.bmp *.dib *.rle *.png *.gif)");
  struct Case {
    const char* dialog;
    const char* filter;
    bool save;
    QStringList filters;
    int startsOn;      // the filter chosen when the dialog opens
    QString listed;    // the files it lists
    bool preview = true;
  } cases[] = {
      {"sheet open", sheetFilters, false,
       {QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("PNG画像(*.png)"), pictures}, 2,
       QStringLiteral("a.bmp b.png c.dib d.RLE")},
      {"sheet save", sheetFilters, true, {QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("PNG画像(*.png)")}, 0,
       QStringLiteral("a.bmp")},
      {"bitmap open", bitmapFilter, false, {QStringLiteral("ビットマップ(*.bmp)"), pictures}, 1,
       QStringLiteral("a.bmp b.png c.dib d.RLE")},
      {"map open", "マップデータ（仮）(*.map)\0*.map\0", false, {QStringLiteral("マップデータ（仮）(*.map)")}, 0,
       QStringLiteral("f.map"), false},
      {"every file", allFilter, false, {QStringLiteral("すべて(*)")}, 0,
       QStringLiteral("a.bmp b.png c.dib d.RLE e.txt f.map")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    ofn.lpstrFilter = c.filter;
    ofn.nFilterIndex = 1;
    memset(path, 0, sizeof path);
    int startsOn = -1;
    QString listed;
    bool preview = !c.preview;
    OnFileDialog([&](QDialog* dialog) {
      startsOn = Child<QComboBox>(dialog, "fileTypeCombo")->currentIndex();
      preview = Child<QWidget>(dialog, "previewPanel")->isVisible();
      listed = Column(dialog, 0).join(QLatin1Char(' '));
      TypePath(dialog, QStringLiteral("a.bmp"));
    });
    BOOL taken = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    EXPECT_EQ(seen.filters, c.filters);
    EXPECT_EQ(startsOn, c.startsOn);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(preview, c.preview);
    EXPECT_TRUE(taken);
    EXPECT_EQ(ofn.nFilterIndex, (DWORD)c.startsOn + 1);
  }
}

// The picture under the list's cursor shows beside the list at 1:1, as the editor would read it
// (a picture of more colours reduced as LOAD reduces it), with its size, depth and colours; a
// file the editor would refuse shows the editor's own reason; a folder or a file that is not a
// picture shows nothing. The cursor is moved by the keys alone, and nothing of the editor's
// sheet changes.
TEST_F(QtDialogTest, PreviewShowsThePictureUnderTheCursorOrWhyItWouldBeRefused) {
  SetFileDialogPictures(picturePatterns, PreviewPicture);
  const std::string dir = QFile::encodeName(folder.path()).toStdString();
  std::vector<uint32_t> table(16);
  for (int k = 0; k < 16; k++) table[(size_t)k] = (uint32_t)(k * 0x100000 + (15 - k) * 0x1000 + (k % 4) * 0x40);
  auto index = [](int x, int y) { return (uint32_t)((x / 16 + 3 * (y / 16) + (x ^ y) % 3) % 16); };
  auto colour = [](int x, int y) { return (uint32_t)(x << 16 | y << 8 | ((x * y) & 0xFF)); };
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  WriteBytes(dir + "/a-sheet.bmp", Bitmap(256, 256, 4, index, table));
  WriteBytes(dir + "/b-photo.bmp", Bitmap(256, 256, 24, colour));
  WriteBytes(dir + "/c-small.bmp", Bitmap(100, 100, 4, index, table));
  WriteFile(dir + "/d-text.png");
  WriteFile(dir + "/e-notes.txt");

  // The editor's sheet as it stands, to be found unchanged.
  MakeBlankSheet(256, 256);
  for (int i = 0; i < 16; i++) Pal[i] = (uint32_t)(0x10101 * i * 16);
  uint8_t* block = chrSheetBlock;
  std::vector<uint32_t> sheetBefore(ChrSheet, ChrSheet + 65536), palBefore(Pal, Pal + 16);

  ofn.lpstrFilter = allFilter;
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  std::vector<Shown> shown;
  QStringList rows;
  OnFileDialog([&](QDialog* dialog) {
    auto* tree = Child<QTreeWidget>(dialog, "treeView");
    ASSERT_NE(tree, nullptr);
    rows = Column(dialog, 0);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Home);
    for (int row = 0; row < rows.size(); row++) {
      if (row > 0) QTest::keyClick(tree, Qt::Key_Down);
      shown.push_back(PreviewOf(dialog));
    }
    dialog->reject();
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(chrSheetBlock, block);
  EXPECT_EQ(sheetWidth, 256);
  EXPECT_EQ(std::vector<uint32_t>(ChrSheet, ChrSheet + 65536), sheetBefore);
  EXPECT_EQ(std::vector<uint32_t>(Pal, Pal + 16), palBefore);

  ASSERT_EQ(rows, (QStringList{QStringLiteral("folder"), QStringLiteral("a-sheet.bmp"), QStringLiteral("b-photo.bmp"),
                               QStringLiteral("c-small.bmp"), QStringLiteral("d-text.png"),
                               QStringLiteral("e-notes.txt")}));
  // What LOAD makes of the 24-bit picture, in the store.
  ASSERT_EQ(LoadSheetFile((dir + "/b-photo.bmp").c_str()).result, 1);
  std::vector<uint32_t> reduced(65536);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) reduced[(size_t)(y * 256 + x)] = SheetPixel(x, y);
  ResetSheetState();
  struct Want {
    const char* row;
    std::function<uint32_t(int, int)> pixel;  // null: no picture
    QString text;
  } wants[] = {
      {"folder", nullptr, QString()},
      {"a-sheet.bmp", [&](int x, int y) { return table[index(x, y)]; },
       QStringLiteral("256 × 256 ピクセル、4 ビット、16 色")},
      {"b-photo.bmp", [&](int x, int y) { return reduced[(size_t)(y * 256 + x)]; },
       QStringLiteral("256 × 256 ピクセル、24 ビット、65536 色\n開くと 16 色に減らします。")},
      {"c-small.bmp", nullptr, QStringLiteral("画像サイズは256*256しか利用できません。")},
      {"d-text.png", nullptr, QStringLiteral("PNGファイルではありません。")},
      {"e-notes.txt", nullptr, QString()},
  };
  ASSERT_EQ(shown.size(), std::size(wants));
  for (size_t k = 0; k < shown.size(); k++) {
    SCOPED_TRACE(wants[k].row);
    EXPECT_EQ(shown[k].text, wants[k].text);
    if (!wants[k].pixel) {
      EXPECT_TRUE(shown[k].picture.isNull());
      continue;
    }
    ASSERT_EQ(shown[k].picture.size(), QSize(256, 256));
    int wrong = 0;
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
        if ((shown[k].picture.pixel(x, y) & 0xFFFFFF) != wants[k].pixel(x, y) && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);
  }
}

// The places: home, the working folder, the folders files were last chosen in, the root, then
// the mounted volumes. Each is entered by a click, or by Return once the keys have moved to it.
TEST_F(QtDialogTest, PlacesLeadHomeToTheWorkingFolderTheRecentFoldersAndTheVolumes) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const char* homeBefore = getenv("HOME");
  std::string homeWas = homeBefore ? homeBefore : "";
  setenv("HOME", home.path().toUtf8().constData(), 1);
  QDir(folder.path()).mkdir(QStringLiteral("art"));
  QDir(folder.path()).mkdir(QStringLiteral("maps"));
  WriteFile(In("art/hero.bmp").toStdString());
  WriteFile(In("maps/level.bmp").toStdString());
  char working[4096];
  ASSERT_NE(getcwd(working, sizeof working), nullptr);

  // Two files chosen, the later one's folder first.
  for (const char* chosen : {"art/hero.bmp", "maps/level.bmp"}) {
    memset(path, 0, sizeof path);
    OnFileDialog([&](QDialog* dialog) { TypePath(dialog, In(chosen)); });
    ASSERT_TRUE(GetOpenFileName(&ofn));
  }
  struct Place {
    const char* shown;
    QString folder;
  } want[] = {{"ホーム", home.path()}, {"作業フォルダ", QString::fromUtf8(working)}, {"maps", In("maps")},
              {"art", In("art")}, {"/", QStringLiteral("/")}};
  QStringList places;
  std::vector<QString> entered, clicked;
  memset(path, 0, sizeof path);
  OnFileDialog([&](QDialog* dialog) {
    places = Places(dialog);
    auto* list = Child<QListWidget>(dialog, "placesList");
    auto* lookIn = Child<QLineEdit>(dialog, "lookInEdit");
    ASSERT_TRUE(list && lookIn);
    // Alt+P, the label's mnemonic, gives the places the keys.
    Activate(dialog);
    QTest::keyClick(dialog, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(dialog->focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Home);
    for (size_t row = 0; row < std::size(want); row++) {
      if (row > 0) QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Return);
      entered.push_back(lookIn->text());
    }
    for (size_t row = 0; row < std::size(want); row++) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                        list->visualItemRect(list->item((int)row)).center());
      clicked.push_back(lookIn->text());
    }
    EXPECT_TRUE(dialog->isVisible()) << "Return in the places goes to the place and takes no file";
    dialog->reject();
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  setenv("HOME", homeWas.c_str(), 1);
  ASSERT_GE(places.size(), (qsizetype)std::size(want));
  for (size_t row = 0; row < std::size(want); row++) {
    SCOPED_TRACE(want[row].shown);
    EXPECT_EQ(places[(qsizetype)row], QString::fromUtf8(want[row].shown));
    EXPECT_EQ(entered[row], want[row].folder);
    EXPECT_EQ(clicked[row], want[row].folder);
  }
  // Behind the root: mounted volumes, each a folder there is.
  for (qsizetype row = (qsizetype)std::size(want); row < places.size(); row++)
    EXPECT_FALSE(places[row].isEmpty());
}

// Each kind of dialog (by its filters: the sheet's, the map's, the C source's, the data's; open
// and save of one kind alike) starts where it was last used when its path buffer names no file;
// a path in the buffer still wins; a kind never used starts in the working folder. The folders
// are remembered in the state folder, so a later run starts there too.
TEST_F(QtDialogTest, EachKindOfDialogStartsInTheFolderItWasLastUsedIn) {
  for (const char* name : {"c", "map", "dat", "kept"}) QDir(folder.path()).mkdir(QString::fromUtf8(name));
  WriteFile(In("map/level.map").toStdString());
  char working[4096];
  ASSERT_NE(getcwd(working, sizeof working), nullptr);
  const char* cFilter = "Ｃソース(*.c)\0*.c\0";
  const char* mapFilter = "マップデータ（仮）(*.map)\0*.map\0";
  const char* datFilter = "キャラクタデータ(*.dat)\0*.dat\0";
  struct Use {
    const char* what;
    const char* filter;
    bool save;
    const char* buffer;  // the path buffer when it opens ("" empty), relative to the test folder
    const char* startsIn;  // relative to the test folder; null: the working folder
    const char* chosen;    // typed, relative to the test folder
  } uses[] = {
      {"C source, first use", cFilter, true, "", nullptr, "c/out.c"},
      {"map open, first use", mapFilter, false, "", nullptr, "map/level.map"},
      {"C source again", cFilter, true, "", "c", "c/out.c"},
      {"map save: the map open's folder", mapFilter, true, "", "map", "map/new.map"},
      {"data, first use", datFilter, true, "", nullptr, "dat/chr.dat"},
      {"C source with a path in its buffer", cFilter, true, "kept/old.c", "kept", "kept/old.c"},
      {"C source after it", cFilter, true, "", "kept", "kept/old.c"},
      {"data again", datFilter, true, "", "dat", "dat/chr.dat"},
  };
  ofn.Flags = 0;
  for (const Use& use : uses) {
    SCOPED_TRACE(use.what);
    ofn.lpstrFilter = use.filter;
    ofn.lpstrDefExt = "bmp";
    memset(path, 0, sizeof path);
    if (*use.buffer) strcpy(path, In(use.buffer).toUtf8().constData());
    OnFileDialog([&](QDialog* dialog) { TypePath(dialog, In(use.chosen)); });
    BOOL taken = use.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    EXPECT_TRUE(taken);
    EXPECT_EQ(seen.directory, use.startsIn ? In(use.startsIn) : QString::fromUtf8(working));
  }
  EXPECT_GT(QFileInfo(QString::fromStdString(FileDialogMemoryPath())).size(), 0);
}

// The name field offers the names of the folder it names as they are typed: the list's folder,
// or the one typed before the last slash; folders with a slash, files as the filter lists them.
// Return in the offers takes the name under the cursor as Return in the field takes a name.
TEST_F(QtDialogTest, NameCompletesFromTheFolderAsItIsTyped) {
  QDir(folder.path()).mkdir(QStringLiteral("heroine"));
  for (const char* name : {"hero.bmp", "hero.txt", "other.bmp", "heroine/walk.bmp", "heroine/run.bmp"})
    WriteFile(In(name).toStdString());
  QByteArray start = folder.path().toUtf8();
  ofn.lpstrInitialDir = start.constData();
  QStringList offered, offeredInside;
  OnFileDialog([&](QDialog* dialog) {
    FailOnMessageBoxes(dialog);
    auto* field = Child<QLineEdit>(dialog, "fileNameEdit");
    auto* completer = dialog->findChild<QCompleter*>(QStringLiteral("fileNameCompleter"));
    ASSERT_TRUE(field && completer);
    auto shownNow = [completer] {
      QStringList now;
      for (int row = 0; completer->setCurrentRow(row); row++) now << completer->currentCompletion();
      return now;
    };
    QTest::keyClicks(field, QStringLiteral("her"));
    EXPECT_TRUE(completer->popup()->isVisible());
    offered = shownNow();
    QTest::keyClicks(field, QStringLiteral("oine/r"));
    offeredInside = shownNow();
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
  });
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(offered, (QStringList{QStringLiteral("heroine/"), QStringLiteral("hero.bmp")}));
  EXPECT_EQ(offeredInside, (QStringList{QStringLiteral("heroine/run.bmp")}));
  EXPECT_EQ(QString::fromUtf8(path), In("heroine/run.bmp"));
}

// Every part of the dialog is reached from the keys: Tab goes round the name, the kind, the
// buttons, the places, the list, the hidden switch and the folder field; Ctrl+L gives the folder
// field the keys with its text chosen; Alt+Up and Backspace in the list go up a folder.
TEST_F(QtDialogTest, EveryPartIsReachedFromTheKeys) {
  QDir(folder.path()).mkdir(QStringLiteral("inner"));
  WriteFile(In("inner/a.bmp").toStdString());
  strcpy(path, In("inner/a.bmp").toUtf8().constData());
  QStringList order;
  QString afterAltUp, afterBackspace, selected;
  QWidget* afterCtrlL = nullptr;
  OnFileDialog([&](QDialog* dialog) {
    Activate(dialog);
    QWidget* first = dialog->focusWidget();
    for (int k = 0; k < 12; k++) {
      order << dialog->focusWidget()->objectName();
      QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
      if (dialog->focusWidget() == first) break;
    }
    auto* lookIn = Child<QLineEdit>(dialog, "lookInEdit");
    QTest::keyClick(dialog->focusWidget(), Qt::Key_L, Qt::ControlModifier);
    afterCtrlL = dialog->focusWidget();
    selected = lookIn->selectedText();
    QTest::keyClick(lookIn, Qt::Key_Up, Qt::AltModifier);
    afterAltUp = lookIn->text();
    auto* tree = Child<QTreeWidget>(dialog, "treeView");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Home);
    QTest::keyClick(tree, Qt::Key_Return);  // into inner
    QTest::keyClick(tree, Qt::Key_Backspace);
    afterBackspace = lookIn->text();
    dialog->reject();
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  QStringList parts = {QStringLiteral("fileNameEdit"), QStringLiteral("fileTypeCombo"), QStringLiteral("placesList"),
                       QStringLiteral("treeView"), QStringLiteral("hiddenCheck"), QStringLiteral("lookInEdit")};
  qsizetype at = -1;
  for (const QString& part : parts) {
    qsizetype found = order.indexOf(part);
    EXPECT_GT(found, at) << part.toStdString() << " in " << order.join(QLatin1Char(' ')).toStdString();
    at = found;
  }
  EXPECT_EQ(afterCtrlL ? afterCtrlL->objectName() : QString(), QStringLiteral("lookInEdit"));
  EXPECT_EQ(selected, In("inner"));
  EXPECT_EQ(afterAltUp, QDir(folder.path()).absolutePath());
  EXPECT_EQ(afterBackspace, QDir(folder.path()).absolutePath());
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
