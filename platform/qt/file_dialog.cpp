// The open and save dialog of the Qt backend. Qt's own file dialog lists a folder through
// QDirIterator, which passes over every name that is not UTF-8, so a file named in Shift_JIS by an
// old archive would never show. This dialog reads the folder with readdir instead and keeps each
// entry's bytes: the list shows every name (decoded for the eye only), and what is chosen from it
// goes back to the record exactly as the filesystem holds it. The folder shown is kept as bytes
// too, so a folder whose name is not UTF-8 can be entered.
#include "platform/qt/file_dialog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/files.h"

namespace {

// How a file name's bytes show: the window layer's one rule (ShownFileName).
QString ShownFileName(const QByteArray& name) {
  return QString::fromStdString(::ShownFileName(name.toStdString()));
}

// The dialog's least size: wide enough that the columns (name, size, kind, date) are not cut,
// also with the Japanese headings.
const int fileDialogWidth = 760, fileDialogHeight = 460;

// Where a list item keeps its entry's name bytes and whether it is a folder.
const int bytesRole = Qt::UserRole, folderRole = Qt::UserRole + 1;

// ---- paths as bytes ----------------------------------------------------------------------------

QByteArray Joined(const QByteArray& folder, const QByteArray& name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// An absolute path without empty, "." and ".." components, as QDir::cleanPath makes it.
QByteArray Cleaned(const QByteArray& path) {
  std::vector<QByteArray> parts;
  for (const QByteArray& part : path.split('/')) {
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  QByteArray out;
  for (const QByteArray& part : parts) out += '/' + part;
  return out.isEmpty() ? QByteArray("/") : out;
}

QByteArray FolderOf(const QByteArray& path) {
  qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

QByteArray WorkingFolder() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

QByteArray HomeFolder() {
  const char* home = getenv("HOME");
  return home && *home == '/' ? Cleaned(home) : QByteArray("/");
}

bool Exists(const QByteArray& path) {
  struct stat st;
  return stat(path.constData(), &st) == 0;
}

bool IsFolder(const QByteArray& path) {
  struct stat st;
  return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path for the eye: each component shown as its name would be in the list.
QString ShownPath(const QByteArray& path) {
  QStringList parts;
  for (const QByteArray& part : path.split('/')) parts << ShownFileName(part);
  QString shown = parts.join(QLatin1Char('/'));
  return shown.isEmpty() ? QStringLiteral("/") : shown;
}

// The entry of folder that shows as shown, empty when there is none.
QByteArray EntryShownAs(const QByteArray& folder, const QString& shown) {
  QByteArray found;
  if (DIR* dir = opendir(folder.constData())) {
    while (dirent* d = readdir(dir))
      if (ShownFileName(d->d_name) == shown) {
        found = d->d_name;
        break;
      }
    closedir(dir);
  }
  return found;
}

// The bytes of a path the user typed, absolute or relative to base ("~" is the home folder). A
// component is its UTF-8 unless no such entry exists and an entry of the folder before it shows
// as that text: then it is that entry's bytes, so a shown name typed back names its file.
QByteArray PathBytes(const QString& typed, const QByteArray& base) {
  QString rest = typed;
  QByteArray path = base;
  if (rest == QLatin1String("~") || rest.startsWith(QLatin1String("~/"))) {
    path = HomeFolder();
    rest = rest.mid(1);
  } else if (rest.startsWith(QLatin1Char('/'))) {
    path = "/";
  }
  for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    QByteArray bytes = QFile::encodeName(part);
    if (part != QLatin1String(".") && part != QLatin1String("..") && !Exists(Joined(path, bytes))) {
      QByteArray entry = EntryShownAs(path, part);
      if (!entry.isEmpty()) bytes = entry;
    }
    path = Cleaned(Joined(path, bytes));
  }
  return path;
}

// ---- folders -----------------------------------------------------------------------------------

struct Entry {
  QByteArray name;  // the filesystem's bytes
  QString shown;
  bool folder = false;
  qint64 size = -1;      // -1: not known (a dangling symbolic link)
  qint64 modified = -1;  // seconds since the epoch
};

// The entries of folder but "." and "..", folders first, then by shown name. A symbolic link is
// what it points to. False when the folder cannot be read.
bool ReadFolder(const QByteArray& folder, std::vector<Entry>* entries) {
  DIR* dir = opendir(folder.constData());
  if (!dir) return false;
  entries->clear();
  while (dirent* d = readdir(dir)) {
    if (!strcmp(d->d_name, ".") || !strcmp(d->d_name, "..")) continue;
    Entry e;
    e.name = d->d_name;
    e.shown = ShownFileName(e.name);
    struct stat st;
    if (fstatat(dirfd(dir), d->d_name, &st, 0) == 0) {
      e.folder = S_ISDIR(st.st_mode);
      e.size = st.st_size;
      e.modified = st.st_mtime;
    }
    entries->push_back(e);
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    int byShown = a.shown.compare(b.shown, Qt::CaseInsensitive);
    return byShown != 0 ? byShown < 0 : a.name < b.name;
  });
  return true;
}

// ---- the record's filters ----------------------------------------------------------------------

struct Filter {
  QString description;
  QByteArray patterns;  // separated by ';'
  QString suffix;       // what a bare name gets while this filter is chosen; may be empty
};

// The record's (description, pattern) pairs. A description that does not name its pattern in
// parentheses ("ビットマップ(*.bmp)") gets it added. The suffix is the extension of the first
// pattern when that is a plain "*.ext".
std::vector<Filter> FiltersOf(const char* list) {
  std::vector<Filter> filters;
  for (const char* p = list; p && *p;) {
    Filter f;
    f.description = QString::fromUtf8(p);
    p += strlen(p) + 1;
    f.patterns = p;
    if (*p) p += strlen(p) + 1;
    if (!f.description.contains(QLatin1Char('(')) && !f.patterns.isEmpty())
      f.description += QStringLiteral(" (") +
                       QString::fromUtf8(f.patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    QString first = QString::fromUtf8(f.patterns).section(QLatin1Char(';'), 0, 0).trimmed();
    QString suffix = first.mid(2);
    if (first.startsWith(QLatin1String("*.")) && !suffix.isEmpty() && !suffix.contains(QLatin1Char('*')) &&
        !suffix.contains(QLatin1Char('?')))
      f.suffix = suffix;
    filters.push_back(f);
  }
  return filters;
}

// Whether a file name's bytes match one of the patterns, ignoring case.
bool Matches(const QByteArray& patterns, const QByteArray& name) {
  for (const QByteArray& pattern : patterns.split(';')) {
    QByteArray p = pattern.trimmed();
    if (!p.isEmpty() && fnmatch(p.constData(), name.constData(), FNM_CASEFOLD) == 0) return true;
  }
  return false;
}

// ---- the dialog --------------------------------------------------------------------------------

class FileDialog : public QDialog {
 public:
  FileDialog(QWidget* parent, const OPENFILENAME& ofn, bool save);

  QByteArray chosen;  // the accepted path

  int FilterIndex() const { return typeCombo->currentIndex(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && lookInEdit->hasFocus()) {
      GoToTyped();
    } else if (enter) {
      Choose();
    } else if (event->key() == Qt::Key_Backspace && tree->hasFocus()) {
      Up();
    } else {
      QDialog::keyPressEvent(event);
      return;
    }
    event->accept();
  }

 private:
  bool Enter(const QByteArray& path);
  void List();
  void Select(const QByteArray& name);
  void Up();
  void GoToTyped();
  void Choose();
  void FilterChosen();
  bool Ask(const QString& text);
  void Tell(const QString& text);

  bool save;
  bool overwritePrompt;
  QString defaultSuffix;  // the record's, for a filter without an extension; empty: none added
  std::vector<Filter> filters;
  QByteArray folder;  // shown in the list, absolute
  std::vector<Entry> entries;

  QLineEdit* lookInEdit;
  QToolButton* upButton;
  QTreeWidget* tree;
  QLineEdit* nameEdit;
  QComboBox* typeCombo;
  QPushButton* acceptButton;
};

FileDialog::FileDialog(QWidget* parent, const OPENFILENAME& ofn, bool save)
    : QDialog(parent),
      save(save),
      overwritePrompt(ofn.Flags & OFN_OVERWRITEPROMPT),
      defaultSuffix(QString::fromUtf8(ofn.lpstrDefExt ? ofn.lpstrDefExt : "")),
      filters(FiltersOf(ofn.lpstrFilter)) {
  setObjectName(QStringLiteral("fileDialog"));
  setWindowTitle(QString::fromUtf8(ofn.lpstrTitle ? ofn.lpstrTitle : ""));
  setSizeGripEnabled(true);

  auto* lookInLabel = new QLabel(QStringLiteral("アドレス:"));
  lookInLabel->setObjectName(QStringLiteral("lookInLabel"));
  lookInEdit = new QLineEdit;
  lookInEdit->setObjectName(QStringLiteral("lookInEdit"));
  lookInLabel->setBuddy(lookInEdit);
  upButton = new QToolButton;
  upButton->setObjectName(QStringLiteral("upButton"));
  upButton->setText(QStringLiteral("上へ"));
  upButton->setToolTip(QStringLiteral("親フォルダへ移動"));
  upButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  upButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* homeButton = new QToolButton;
  homeButton->setObjectName(QStringLiteral("homeButton"));
  homeButton->setText(QStringLiteral("ホーム"));
  homeButton->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  homeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  tree = new QTreeWidget;
  tree->setObjectName(QStringLiteral("treeView"));
  tree->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("種類"),
                         QStringLiteral("更新日時")});
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  tree->setUniformRowHeights(true);
  tree->setAllColumnsShowFocus(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The name takes what is left; size, kind and date are as wide as what they show.
  QHeaderView* header = tree->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); column++)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  auto* nameLabel = new QLabel(QStringLiteral("ファイル名(&N):"));
  nameLabel->setObjectName(QStringLiteral("fileNameLabel"));
  nameEdit = new QLineEdit;
  nameEdit->setObjectName(QStringLiteral("fileNameEdit"));
  nameLabel->setBuddy(nameEdit);
  auto* typeLabel = new QLabel(QStringLiteral("ファイルの種類:"));
  typeLabel->setObjectName(QStringLiteral("fileTypeLabel"));
  typeCombo = new QComboBox;
  typeCombo->setObjectName(QStringLiteral("fileTypeCombo"));
  typeLabel->setBuddy(typeCombo);
  for (const Filter& f : filters) typeCombo->addItem(f.description);
  typeCombo->setEnabled(!filters.empty());
  if (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= filters.size())
    typeCombo->setCurrentIndex((int)ofn.nFilterIndex - 1);

  auto* buttons = new QDialogButtonBox(Qt::Vertical);
  acceptButton = buttons->addButton(save ? QStringLiteral("保存") : QStringLiteral("開く"),
                                    QDialogButtonBox::AcceptRole);
  acceptButton->setDefault(true);
  QPushButton* cancelButton = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);

  auto* top = new QHBoxLayout;
  top->addWidget(lookInLabel);
  top->addWidget(lookInEdit, 1);
  top->addWidget(upButton);
  top->addWidget(homeButton);
  auto* grid = new QGridLayout(this);
  grid->addLayout(top, 0, 0, 1, 3);
  grid->addWidget(tree, 1, 0, 1, 3);
  grid->addWidget(nameLabel, 2, 0);
  grid->addWidget(nameEdit, 2, 1);
  grid->addWidget(typeLabel, 3, 0);
  grid->addWidget(typeCombo, 3, 1);
  grid->addWidget(buttons, 2, 2, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
  setTabOrder(nameEdit, typeCombo);
  setTabOrder(typeCombo, acceptButton);
  setTabOrder(acceptButton, cancelButton);
  setTabOrder(cancelButton, tree);
  setTabOrder(tree, lookInEdit);

  connect(upButton, &QToolButton::clicked, this, [this] { Up(); });
  connect(homeButton, &QToolButton::clicked, this, [this] { Enter(HomeFolder()); });
  connect(acceptButton, &QPushButton::clicked, this, [this] { Choose(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(typeCombo, &QComboBox::currentIndexChanged, this, [this] { FilterChosen(); });
  // A file chosen in the list becomes the name; a folder leaves the name as typed, and the
  // accept button then enters it.
  connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
    QTreeWidgetItem* item = tree->currentItem();
    bool onFolder = item && item->isSelected() && item->data(0, folderRole).toBool();
    if (item && item->isSelected() && !onFolder) nameEdit->setText(item->text(0));
    if (this->save) acceptButton->setText(onFolder ? QStringLiteral("開く") : QStringLiteral("保存"));
  });
  connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item->data(0, folderRole).toBool())
      Enter(Joined(folder, item->data(0, bytesRole).toByteArray()));
    else
      Choose();
  });

  // The start: the folder of the record's path with its name chosen, else the record's folder,
  // else the working folder.
  QByteArray previous;
  if (ofn.lpstrFile) previous = QByteArray(ofn.lpstrFile, (qsizetype)strnlen(ofn.lpstrFile, ofn.nMaxFile));
  QByteArray working = WorkingFolder();
  bool started = false;
  if (!previous.isEmpty()) {
    QByteArray path = Cleaned(previous.startsWith('/') ? previous : Joined(working, previous));
    if (IsFolder(path)) {
      started = Enter(path);
    } else if (IsFolder(FolderOf(path)) && Enter(FolderOf(path))) {
      started = true;
      nameEdit->setText(ShownFileName(NameOf(path)));
      Select(NameOf(path));
    }
  }
  if (!started && ofn.lpstrInitialDir && *ofn.lpstrInitialDir) {
    QByteArray initial(ofn.lpstrInitialDir);
    started = IsFolder(initial) && Enter(Cleaned(initial.startsWith('/') ? initial : Joined(working, initial)));
  }
  if (!started && !Enter(working)) Enter("/");

  resize(std::max(sizeHint().width(), fileDialogWidth), std::max(sizeHint().height(), fileDialogHeight));
  nameEdit->setFocus();
}

// Shows the folder at path; false (and the folder as it was) when it cannot be read.
bool FileDialog::Enter(const QByteArray& path) {
  std::vector<Entry> read;
  if (!ReadFolder(path, &read)) {
    if (isVisible()) Tell(ShownPath(path) + QStringLiteral("\nこのフォルダは開けません。"));
    return false;
  }
  QByteArray from = folder;
  // On open a name chosen in one folder means nothing in another; on save it is kept, to be
  // saved where the user goes.
  if (!save && !from.isEmpty() && from != path) nameEdit->clear();
  folder = path;
  entries = std::move(read);
  lookInEdit->setText(ShownPath(folder));
  upButton->setEnabled(folder != "/");
  List();
  // Coming up from a folder: it is the current row, so that Return goes back into it.
  if (FolderOf(from) == folder && from != folder)
    for (int row = 0; row < tree->topLevelItemCount(); row++)
      if (tree->topLevelItem(row)->data(0, bytesRole).toByteArray() == NameOf(from)) {
        tree->setCurrentItem(tree->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
        tree->scrollToItem(tree->topLevelItem(row));
      }
  return true;
}

// Fills the list from the folder's entries: folders, then the files the chosen filter matches.
// Names starting with a dot are hidden.
void FileDialog::List() {
  tree->clear();
  const QByteArray* patterns = filters.empty() ? nullptr : &filters[(size_t)typeCombo->currentIndex()].patterns;
  QLocale locale;
  QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  QList<QTreeWidgetItem*> items;
  for (const Entry& e : entries) {
    if (e.name.startsWith('.')) continue;
    if (!e.folder && patterns && !Matches(*patterns, e.name)) continue;
    auto* item = new QTreeWidgetItem;
    item->setText(0, e.shown);
    item->setIcon(0, e.folder ? folderIcon : fileIcon);
    item->setData(0, bytesRole, e.name);
    item->setData(0, folderRole, e.folder);
    if (!e.folder && e.size >= 0)
      item->setText(1, locale.formattedDataSize(e.size, 1, QLocale::DataSizeTraditionalFormat));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    qsizetype dot = e.shown.lastIndexOf(QLatin1Char('.'));
    bool extension = dot > 0 && dot + 1 < e.shown.size();
    item->setText(2, e.folder      ? QStringLiteral("フォルダ")
                     : extension ? e.shown.mid(dot + 1).toUpper() + QStringLiteral(" ファイル")
                                 : QStringLiteral("ファイル"));
    if (e.modified >= 0)
      item->setText(3, locale.toString(QDateTime::fromSecsSinceEpoch(e.modified), QLocale::ShortFormat));
    items << item;
  }
  tree->addTopLevelItems(items);
}

// Makes the list's row of the entry with these bytes the chosen one.
void FileDialog::Select(const QByteArray& name) {
  for (int row = 0; row < tree->topLevelItemCount(); row++)
    if (tree->topLevelItem(row)->data(0, bytesRole).toByteArray() == name) {
      tree->setCurrentItem(tree->topLevelItem(row));
      tree->scrollToItem(tree->topLevelItem(row));
    }
}

void FileDialog::Up() {
  if (folder != "/") Enter(FolderOf(folder));
}

// Return in the folder field: that folder is shown; a file typed there is shown in its folder,
// chosen.
void FileDialog::GoToTyped() {
  QByteArray path = PathBytes(lookInEdit->text(), folder);
  if (IsFolder(path)) {
    Enter(path);
    return;
  }
  if (Exists(path) && Enter(FolderOf(path))) {
    nameEdit->setText(ShownFileName(NameOf(path)));
    Select(NameOf(path));
    nameEdit->setFocus();
    return;
  }
  Tell(lookInEdit->text() + QStringLiteral("\nフォルダが見つかりません。\n正しいフォルダ名が入力されているかを確認してください。"));
  lookInEdit->setText(ShownPath(folder));
}

// The accept button, Return, or a double click on a file: a folder is entered; a file is taken
// when it may be (on open it must exist; on save an existing one is replaced only when the user
// says so, if the record asks for the question).
void FileDialog::Choose() {
  // The list's current folder is entered when the list has the keys, or when it is selected and
  // no name is typed.
  QTreeWidgetItem* item = tree->currentItem();
  bool isFolder = item && item->data(0, folderRole).toBool();
  QString typed = nameEdit->text();
  if (isFolder && (tree->hasFocus() || (item->isSelected() && typed.isEmpty()))) {
    Enter(Joined(folder, item->data(0, bytesRole).toByteArray()));
    return;
  }
  if (typed.isEmpty()) return;
  // The file chosen in the list is its own bytes; a typed name is looked up.
  bool listed = item && item->isSelected() && !isFolder && typed == item->text(0);
  QByteArray path = listed ? Joined(folder, item->data(0, bytesRole).toByteArray()) : PathBytes(typed, folder);
  if (IsFolder(path)) {
    if (Enter(path)) nameEdit->clear();
    return;
  }
  // As on Windows: a new name typed without an extension gets the chosen filter's, or the
  // record's default when the filter has none.
  QString suffix = filters.empty() ? QString() : filters[(size_t)typeCombo->currentIndex()].suffix;
  if (suffix.isEmpty()) suffix = defaultSuffix;
  if (!suffix.isEmpty() && !Exists(path) && !NameOf(path).contains('.'))
    path = PathBytes(typed + QLatin1Char('.') + suffix, folder);
  QString shownName = ShownFileName(NameOf(path));
  if (!save && !Exists(path)) {
    Tell(shownName + QStringLiteral("\nファイルが見つかりません。\n正しいファイル名が入力されているかを確認してください。"));
    return;
  }
  if (save && overwritePrompt && Exists(path) &&
      !Ask(shownName + QStringLiteral(" は既に存在します。\n置き換えますか?")))
    return;
  chosen = path;
  accept();
}

// Another filter: the list follows it, and on save a typed name's extension becomes the filter's.
void FileDialog::FilterChosen() {
  List();
  const QString& suffix = filters[(size_t)typeCombo->currentIndex()].suffix;
  QString typed = nameEdit->text();
  qsizetype dot = typed.lastIndexOf(QLatin1Char('.'));
  if (save && !suffix.isEmpty() && dot > 0 && dot > typed.lastIndexOf(QLatin1Char('/')) && dot + 1 < typed.size())
    nameEdit->setText(typed.left(dot + 1) + suffix);
}

// A question whose default answer is No.
bool FileDialog::Ask(const QString& text) {
  QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void FileDialog::Tell(const QString& text) {
  QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
  box.exec();
}

}  // namespace

BOOL RunFileDialog(OPENFILENAME* ofn, bool save, QWidget* parent) {
  QByteArray path;
  int filter;
  QString title;
  {
    FileDialog dialog(parent, *ofn, save);
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    path = dialog.chosen;
    filter = dialog.FilterIndex();
    title = dialog.windowTitle();
  }
  if ((size_t)path.size() + 1 > ofn->nMaxFile) {
    // A path is never cut short: one that does not fit is refused.
    QMessageBox box(QMessageBox::NoIcon, title, QStringLiteral("パスが長すぎます。"), QMessageBox::Ok,
                    parent);
    box.exec();
    return FALSE;
  }
  memcpy(ofn->lpstrFile, path.constData(), (size_t)path.size() + 1);
  if (filter >= 0) ofn->nFilterIndex = (DWORD)filter + 1;
  return TRUE;
}
