// The open and save dialog of the Qt backend. Qt's own file dialog lists a folder through
// QDirIterator, which passes over every name that is not UTF-8, so a file named in Shift_JIS by an
// old archive would never show. This dialog reads the folder with readdir instead and keeps each
// entry's bytes: the list shows every name (decoded for the eye only), and what is chosen from it
// goes back to the record exactly as the filesystem holds it. The folder shown is kept as bytes
// too, so a folder whose name is not UTF-8 can be entered.
//
// Around the list: the places (home, the working folder, the folders files were last chosen in,
// the root and the mounted volumes), the list sorted by any column, hidden files on request, the
// name field completing from the folder, and beside the list the picture under the list's cursor
// as the editor would read it (the reader comes from the program's entry, SetFileDialogPictures;
// the dialog itself knows no picture format). An open dialog of pictures offers, last, a filter
// of every picture form the editor reads, and starts on it. What the dialog remembers between
// uses and runs (each kind's folder, the recent folders, the hidden switch, the order) is one
// small file beside the editor's recovery copies, read when a dialog opens and written when it
// closes. Everything is reachable from the keyboard: Tab, Return, Backspace or Alt+Up, Ctrl+L,
// Ctrl+H and Ctrl+1 to Ctrl+4.
// Depends on the window layer's file access (platform/files.h) and the types of platform/hooks.h.
#include "platform/qt/file_dialog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/files.h"
#include "platform/hooks.h"

namespace {

// How a file name's bytes show: the window layer's one rule (ShownFileName).
QString ShownFileName(const QByteArray& name) {
  return QString::fromStdString(::ShownFileName(name.toStdString()));
}

// The dialog's least size: wide enough that the columns (name, size, kind, date) are not cut,
// also with the Japanese headings, beside the places and the preview.
const int fileDialogWidth = 760, fileDialogHeight = 460;
const int placesWidth = 170;
// The preview shows a sheet at 1:1.
const int previewSide = 256;

// Where a list item keeps its entry's name bytes and whether it is a folder; where a place keeps
// its folder's bytes.
const int bytesRole = Qt::UserRole, folderRole = Qt::UserRole + 1;

// The most recent folders the places show.
const int recentFolderCount = 8;

// The picture files the editor reads, from the program's entry.
const char* picturePatternsGiven = nullptr;
void (*previewGiven)(const char* path, PicturePreview* out) = nullptr;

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

// The entries of folder but "." and "..", in the order the filesystem gives them. A symbolic
// link is what it points to. False when the folder cannot be read.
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
  return true;
}

// The list's columns.
enum { columnName, columnSize, columnKind, columnDate, columnCount };

// What the kind column says: a folder, or a file by its extension.
QString KindOf(const Entry& e) {
  qsizetype dot = e.shown.lastIndexOf(QLatin1Char('.'));
  bool extension = dot > 0 && dot + 1 < e.shown.size();
  return e.folder      ? QStringLiteral("フォルダ")
         : extension ? e.shown.mid(dot + 1).toUpper() + QStringLiteral(" ファイル")
                     : QStringLiteral("ファイル");
}

// One date form for every row, so that the column lines up: 2001/02/03 04:05, local time.
QString ShownDate(qint64 secondsSinceEpoch) {
  return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

// Folders first, then files, each by column (the shown name where the column has nothing to
// tell them apart), ascending or the other way round.
void SortEntries(std::vector<Entry>* entries, int column, bool ascending) {
  auto byName = [](const Entry& a, const Entry& b) {
    int byShown = a.shown.compare(b.shown, Qt::CaseInsensitive);
    return byShown != 0 ? byShown : (a.name < b.name ? -1 : a.name == b.name ? 0 : 1);
  };
  auto compare = [&](const Entry& a, const Entry& b) {
    int order = 0;
    if (column == columnSize && !a.folder) order = a.size < b.size ? -1 : a.size > b.size;
    if (column == columnKind) order = KindOf(a).compare(KindOf(b), Qt::CaseInsensitive);
    if (column == columnDate) order = a.modified < b.modified ? -1 : a.modified > b.modified;
    return order != 0 ? order : byName(a, b);
  };
  std::stable_sort(entries->begin(), entries->end(), [&](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    int order = compare(a, b);
    return ascending ? order < 0 : order > 0;
  });
}

// ---- the record's filters ----------------------------------------------------------------------

struct Filter {
  QString description;
  QByteArray patterns;  // separated by ';'
  QString suffix;       // what a bare name gets while this filter is chosen; may be empty
};

// A description that does not name its patterns in parentheses ("ビットマップ(*.bmp)") gets them
// added. The suffix is the extension of the first pattern when that is a plain "*.ext".
Filter MakeFilter(const QString& description, const QByteArray& patterns) {
  Filter f{description, patterns, QString()};
  if (!f.description.contains(QLatin1Char('(')) && !f.patterns.isEmpty())
    f.description += QStringLiteral(" (") +
                     QString::fromUtf8(f.patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
  QString first = QString::fromUtf8(f.patterns).section(QLatin1Char(';'), 0, 0).trimmed();
  QString suffix = first.mid(2);
  if (first.startsWith(QLatin1String("*.")) && !suffix.isEmpty() && !suffix.contains(QLatin1Char('*')) &&
      !suffix.contains(QLatin1Char('?')))
    f.suffix = suffix;
  return f;
}

// The record's (description, pattern) pairs.
std::vector<Filter> FiltersOf(const char* list) {
  std::vector<Filter> filters;
  for (const char* p = list; p && *p;) {
    QString description = QString::fromUtf8(p);
    p += strlen(p) + 1;
    QByteArray patterns = p;
    if (*p) p += strlen(p) + 1;
    filters.push_back(MakeFilter(description, patterns));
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

// Whether a file of this name is a picture the editor reads.
bool IsPictureName(const QByteArray& name) {
  return picturePatternsGiven && Matches(picturePatternsGiven, name);
}

// The filter of every picture form the editor reads, which an open dialog of pictures offers
// after the record's own: when the editor has said what it reads and one of the record's
// patterns is among those forms.
bool OffersPictureFilter(const std::vector<Filter>& filters, bool save) {
  if (save || !picturePatternsGiven) return false;
  QList<QByteArray> pictures = QByteArray(picturePatternsGiven).toLower().split(';');
  for (const Filter& f : filters)
    for (const QByteArray& pattern : f.patterns.toLower().split(';'))
      if (pictures.contains(pattern.trimmed())) return true;
  return false;
}

// Whether the record's filters list any picture the editor reads: only then is there a preview.
bool ListsPictures(const std::vector<Filter>& filters) {
  if (!picturePatternsGiven) return false;
  for (const QByteArray& pattern : QByteArray(picturePatternsGiven).split(';')) {
    QByteArray name = "picture" + pattern.trimmed().mid(1);  // "*.bmp" -> "picture.bmp"
    for (const Filter& f : filters)
      if (Matches(f.patterns, name)) return true;
  }
  return false;
}

// The kind of a dialog, for the folder it remembers: its patterns, so that the open and save
// dialogs of one kind of file (which share their path buffer) share their folder too.
QByteArray DialogKind(const std::vector<Filter>& filters) {
  QByteArray kind;
  for (const Filter& f : filters) kind += (kind.isEmpty() ? "" : "|") + f.patterns;
  return kind;
}

// ---- what the dialog remembers -----------------------------------------------------------------
// One file of fields each ended by a NUL byte, so that a folder's bytes (which hold anything but
// NUL) are kept as they are: the format's name, then records of a tag and its values.

const char memoryFormat[] = "dottario-file-dialog-1";

struct Memory {
  bool showHidden = false;
  int sortColumn = columnName;
  bool ascending = true;
  std::vector<QByteArray> recent;                            // most recent first
  std::vector<std::pair<QByteArray, QByteArray>> kindFolder;  // kind, its last folder
};

Memory ReadMemory() {
  Memory m;
  std::string path = FileDialogMemoryPath();
  uint8_t* data = nullptr;
  size_t size = 0;
  if (path.empty() || ReadFileBlock(path.c_str(), 1u << 20, &data, &size) != 1) {
    free(data);
    return m;
  }
  QList<QByteArray> fields = QByteArray((const char*)data, (qsizetype)size).split('\0');
  free(data);
  if (fields.isEmpty() || fields[0] != memoryFormat) return m;
  for (qsizetype at = 1; at + 1 < fields.size();) {
    const QByteArray& tag = fields[at];
    if (tag == "hidden") {
      m.showHidden = fields[at + 1] == "1";
      at += 2;
    } else if (tag == "sort" && fields[at + 1].size() == 2) {
      m.sortColumn = std::clamp(fields[at + 1][0] - '0', 0, columnCount - 1);
      m.ascending = fields[at + 1][1] != 'd';
      at += 2;
    } else if (tag == "recent") {
      if ((int)m.recent.size() < recentFolderCount && fields[at + 1].startsWith('/'))
        m.recent.push_back(fields[at + 1]);
      at += 2;
    } else if (tag == "kind" && at + 2 < fields.size()) {
      if (fields[at + 2].startsWith('/')) m.kindFolder.push_back({fields[at + 1], fields[at + 2]});
      at += 3;
    } else {
      break;  // a record of a later version: what follows is not read
    }
  }
  return m;
}

// Written whole, or not at all: a failure costs only what would have been remembered.
void WriteMemory(const Memory& m) {
  std::string path = FileDialogMemoryPath();
  if (path.empty()) return;
  // The folder and its parents, private to the user where they are new.
  for (size_t at = 1; at < path.size(); at++)
    if (path[at] == '/') mkdir(path.substr(0, at).c_str(), 0700);
  QByteArray out = QByteArray(memoryFormat) + '\0';
  out += QByteArray("hidden") + '\0' + (m.showHidden ? "1" : "0") + '\0';
  out += QByteArray("sort") + '\0' + char('0' + m.sortColumn) + (m.ascending ? 'a' : 'd') + '\0';
  for (const QByteArray& folder : m.recent) out += QByteArray("recent") + '\0' + folder + '\0';
  for (const auto& [kind, folder] : m.kindFolder) out += QByteArray("kind") + '\0' + kind + '\0' + folder + '\0';
  WriteFileAtomic(path.c_str(), out.constData(), (size_t)out.size());
}

QByteArray KindFolder(const Memory& m, const QByteArray& kind) {
  for (const auto& [k, folder] : m.kindFolder)
    if (k == kind) return folder;
  return QByteArray();
}

// A file was chosen in folder: it is the kind's folder and the most recent one.
void NoteChosenFolder(Memory* m, const QByteArray& kind, const QByteArray& folder) {
  m->recent.erase(std::remove(m->recent.begin(), m->recent.end(), folder), m->recent.end());
  m->recent.insert(m->recent.begin(), folder);
  if ((int)m->recent.size() > recentFolderCount) m->recent.resize(recentFolderCount);
  for (auto& entry : m->kindFolder)
    if (entry.first == kind) {
      entry.second = folder;
      return;
    }
  m->kindFolder.push_back({kind, folder});
}

// ---- places ------------------------------------------------------------------------------------

// A mount point of /proc/self/mounts, where a space, tab, newline and backslash are written as
// octal escapes.
QByteArray Unescaped(const QByteArray& field) {
  QByteArray out;
  for (qsizetype i = 0; i < field.size(); i++) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      out += (char)((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The volumes a user keeps files on: what a device is mounted at, and what is mounted where
// removable media go, and network shares, but not the system's own places.
std::vector<QByteArray> MountedVolumes() {
  std::vector<QByteArray> volumes;
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  if (!mounts.open(QIODevice::ReadOnly)) return volumes;
  for (const QByteArray& line : mounts.readAll().split('\n')) {
    QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 3) continue;
    QByteArray source = fields[0], at = Unescaped(fields[1]), type = fields[2];
    bool removable = at.startsWith("/media/") || at.startsWith("/run/media/");
    bool device = source.startsWith("/dev/") && !source.startsWith("/dev/loop");
    bool network = type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "fuse.sshfs";
    bool system = at == "/" || at.startsWith("/boot") || at.startsWith("/proc") || at.startsWith("/sys") ||
                  at.startsWith("/dev") || at.startsWith("/snap") || at.startsWith("/var") ||
                  (at.startsWith("/run") && !removable);
    if ((removable || device || network) && !system && IsFolder(at) &&
        std::find(volumes.begin(), volumes.end(), at) == volumes.end())
      volumes.push_back(at);
  }
  return volumes;
}

// ---- the dialog --------------------------------------------------------------------------------

class FileDialog : public QDialog {
 public:
  FileDialog(QWidget* parent, const OPENFILENAME& ofn, bool save);

  QByteArray chosen;  // the accepted path

  int FilterIndex() const { return typeCombo->currentIndex(); }
  // What the dialog remembers, with this use in it (the folder only when a file was taken).
  void Remember();

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && lookInEdit->hasFocus()) {
      GoToTyped();
    } else if (enter && placesList->hasFocus()) {
      GoToPlace(placesList->currentItem());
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

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Return in the completer's list takes what it shows at once, as Return in the name field
    // takes the name: the name offered under the cursor, else the name as typed.
    if (watched == completer->popup()) {
      if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
      QModelIndex offered = completer->popup()->currentIndex();
      if (offered.isValid()) nameEdit->setText(offered.data().toString());
      completer->popup()->hide();
      Choose();
      return true;
    }
    return DialogKey(key);
  }

 private:
  bool Enter(const QByteArray& path);
  void List();
  void Select(const QByteArray& name);
  void Up();
  void GoToTyped();
  void GoToPlace(QListWidgetItem* place);
  void Choose();
  void FilterChosen();
  void SortBy(int column);
  void FillPlaces();
  void Preview();
  void Complete(const QString& typed);
  bool DialogKey(QKeyEvent* key);
  const QByteArray* ChosenPatterns() const;
  bool Ask(const QString& text);
  void Tell(const QString& text);

  bool save;
  bool overwritePrompt;
  QString defaultSuffix;  // the record's, for a filter without an extension; empty: none added
  std::vector<Filter> filters;
  QByteArray kind;    // the dialog's kind, by its patterns
  Memory memory;      // read when the dialog opens
  QByteArray folder;  // shown in the list, absolute
  std::vector<Entry> entries;
  QByteArray completing;  // the folder whose names the completer offers; empty: none yet

  QLineEdit* lookInEdit;
  QToolButton* upButton;
  QListWidget* placesList;
  QTreeWidget* tree;
  QCheckBox* hiddenCheck;
  QWidget* previewPanel;
  QLabel* previewImage;
  QLabel* previewText;
  QLineEdit* nameEdit;
  QCompleter* completer;
  QStringListModel* completions;
  QComboBox* typeCombo;
  QPushButton* acceptButton;
};

FileDialog::FileDialog(QWidget* parent, const OPENFILENAME& ofn, bool save)
    : QDialog(parent),
      save(save),
      overwritePrompt(ofn.Flags & OFN_OVERWRITEPROMPT),
      defaultSuffix(QString::fromUtf8(ofn.lpstrDefExt ? ofn.lpstrDefExt : "")),
      filters(FiltersOf(ofn.lpstrFilter)),
      kind(DialogKind(filters)),
      memory(ReadMemory()) {
  setObjectName(QStringLiteral("fileDialog"));
  setWindowTitle(QString::fromUtf8(ofn.lpstrTitle ? ofn.lpstrTitle : ""));
  setSizeGripEnabled(true);
  bool pictureFilter = OffersPictureFilter(filters, save);
  if (pictureFilter) filters.push_back(MakeFilter(QStringLiteral("画像"), picturePatternsGiven));

  auto* lookInLabel = new QLabel(QStringLiteral("アドレス:"));
  lookInLabel->setObjectName(QStringLiteral("lookInLabel"));
  lookInEdit = new QLineEdit;
  lookInEdit->setObjectName(QStringLiteral("lookInEdit"));
  lookInEdit->setToolTip(QStringLiteral("Ctrl+L"));
  lookInLabel->setBuddy(lookInEdit);
  upButton = new QToolButton;
  upButton->setObjectName(QStringLiteral("upButton"));
  upButton->setText(QStringLiteral("上へ"));
  upButton->setToolTip(QStringLiteral("親フォルダへ移動 (Alt+↑)"));
  upButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  upButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* homeButton = new QToolButton;
  homeButton->setObjectName(QStringLiteral("homeButton"));
  homeButton->setText(QStringLiteral("ホーム"));
  homeButton->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  homeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  auto* placesLabel = new QLabel(QStringLiteral("場所(&P):"));
  placesLabel->setObjectName(QStringLiteral("placesLabel"));
  placesList = new QListWidget;
  placesList->setObjectName(QStringLiteral("placesList"));
  placesList->setFixedWidth(placesWidth);
  placesList->setTextElideMode(Qt::ElideMiddle);
  placesList->setIconSize(QSize(16, 16));
  placesLabel->setBuddy(placesList);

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
  // The name takes what is left; size, kind and date are as wide as what they show. A click on a
  // heading sorts by its column, a second click the other way round.
  QHeaderView* header = tree->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); column++)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setToolTip(QStringLiteral("クリックで並べ替え、もう一度で逆順 (Ctrl+1〜Ctrl+4)"));

  hiddenCheck = new QCheckBox(QStringLiteral("隠しファイルを表示(&H)"));
  hiddenCheck->setObjectName(QStringLiteral("hiddenCheck"));
  hiddenCheck->setToolTip(QStringLiteral("Ctrl+H"));
  hiddenCheck->setChecked(memory.showHidden);

  // The preview: the picture at 1:1 in a square of a sheet's size, what it is below it.
  previewPanel = new QWidget;
  previewPanel->setObjectName(QStringLiteral("previewPanel"));
  previewImage = new QLabel;
  previewImage->setObjectName(QStringLiteral("previewImage"));
  previewImage->setFixedSize(previewSide + 2, previewSide + 2);
  previewImage->setFrameShape(QFrame::Box);
  previewImage->setAlignment(Qt::AlignCenter);
  previewText = new QLabel;
  previewText->setObjectName(QStringLiteral("previewText"));
  previewText->setWordWrap(true);
  previewText->setFixedWidth(previewSide + 2);
  previewText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* previewLayout = new QVBoxLayout(previewPanel);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  previewLayout->addWidget(previewImage);
  previewLayout->addWidget(previewText, 1);
  previewPanel->setVisible(previewGiven && ListsPictures(filters));

  auto* nameLabel = new QLabel(QStringLiteral("ファイル名(&N):"));
  nameLabel->setObjectName(QStringLiteral("fileNameLabel"));
  nameEdit = new QLineEdit;
  nameEdit->setObjectName(QStringLiteral("fileNameEdit"));
  nameLabel->setBuddy(nameEdit);
  // The name completes from the folder it names (the list's, or the one typed before the last
  // slash) as it is typed.
  completions = new QStringListModel(this);
  completer = new QCompleter(completions, this);
  completer->setObjectName(QStringLiteral("fileNameCompleter"));
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  completer->setModelSorting(QCompleter::UnsortedModel);
  nameEdit->setCompleter(completer);
  completer->popup()->installEventFilter(this);
  auto* typeLabel = new QLabel(QStringLiteral("ファイルの種類:"));
  typeLabel->setObjectName(QStringLiteral("fileTypeLabel"));
  typeCombo = new QComboBox;
  typeCombo->setObjectName(QStringLiteral("fileTypeCombo"));
  typeLabel->setBuddy(typeCombo);
  for (const Filter& f : filters) typeCombo->addItem(f.description);
  typeCombo->setEnabled(!filters.empty());
  // An open dialog of pictures starts on every picture the editor reads; otherwise on the
  // record's filter.
  if (pictureFilter)
    typeCombo->setCurrentIndex((int)filters.size() - 1);
  else if (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= filters.size())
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
  auto* places = new QVBoxLayout;
  places->addWidget(placesLabel);
  places->addWidget(placesList, 1);
  auto* listAndHidden = new QVBoxLayout;
  listAndHidden->addWidget(tree, 1);
  listAndHidden->addWidget(hiddenCheck);
  auto* middle = new QHBoxLayout;
  middle->addLayout(places);
  middle->addLayout(listAndHidden, 1);
  middle->addWidget(previewPanel);
  auto* grid = new QGridLayout(this);
  grid->addLayout(top, 0, 0, 1, 3);
  grid->addLayout(middle, 1, 0, 1, 3);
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
  setTabOrder(cancelButton, placesList);
  setTabOrder(placesList, tree);
  setTabOrder(tree, hiddenCheck);
  setTabOrder(hiddenCheck, lookInEdit);

  connect(upButton, &QToolButton::clicked, this, [this] { Up(); });
  connect(homeButton, &QToolButton::clicked, this, [this] { Enter(HomeFolder()); });
  connect(acceptButton, &QPushButton::clicked, this, [this] { Choose(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(typeCombo, &QComboBox::currentIndexChanged, this, [this] { FilterChosen(); });
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
  connect(hiddenCheck, &QCheckBox::toggled, this, [this](bool on) {
    memory.showHidden = on;
    QTreeWidgetItem* item = tree->currentItem();
    QByteArray current = item ? item->data(0, bytesRole).toByteArray() : QByteArray();
    List();
    if (!current.isEmpty()) Select(current);
    completing.clear();
  });
  connect(placesList, &QListWidget::itemClicked, this, [this](QListWidgetItem* place) { GoToPlace(place); });
  connect(nameEdit, &QLineEdit::textEdited, this, [this](const QString& typed) { Complete(typed); });
  // A file chosen in the list becomes the name; a folder leaves the name as typed, and the
  // accept button then enters it.
  connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
    QTreeWidgetItem* item = tree->currentItem();
    bool onFolder = item && item->isSelected() && item->data(0, folderRole).toBool();
    if (item && item->isSelected() && !onFolder) nameEdit->setText(item->text(0));
    if (this->save) acceptButton->setText(onFolder ? QStringLiteral("開く") : QStringLiteral("保存"));
  });
  // The preview follows the list's cursor, by the keys as by the pointer.
  connect(tree, &QTreeWidget::currentItemChanged, this, [this] { Preview(); });
  connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item->data(0, folderRole).toBool())
      Enter(Joined(folder, item->data(0, bytesRole).toByteArray()));
    else
      Choose();
  });

  // The start: the folder of the record's path with its name chosen, else the record's folder,
  // else the folder this kind of dialog was last used in, else the working folder.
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
  QByteArray kept = KindFolder(memory, kind);
  if (!started && !kept.isEmpty()) started = IsFolder(kept) && Enter(kept);
  if (!started && !Enter(working)) Enter("/");
  FillPlaces();
  // The dialog's own keys work whichever of its parts has the keys: each part's key presses are
  // looked at before the part takes them.
  for (QWidget* part : findChildren<QWidget*>()) part->installEventFilter(this);

  int width = fileDialogWidth + placesWidth + (previewPanel->isVisibleTo(this) ? previewSide + 12 : 0);
  resize(std::max(sizeHint().width(), width), std::max(sizeHint().height(), fileDialogHeight));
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
  SortEntries(&entries, memory.sortColumn, memory.ascending);
  lookInEdit->setText(ShownPath(folder));
  upButton->setEnabled(folder != "/");
  List();
  completing.clear();
  // Coming up from a folder: it is the current row, so that Return goes back into it.
  if (FolderOf(from) == folder && from != folder)
    for (int row = 0; row < tree->topLevelItemCount(); row++)
      if (tree->topLevelItem(row)->data(0, bytesRole).toByteArray() == NameOf(from)) {
        tree->setCurrentItem(tree->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
        tree->scrollToItem(tree->topLevelItem(row));
      }
  // The place of this folder is the current one, where there is one.
  for (int row = 0; row < placesList->count(); row++)
    if (placesList->item(row)->data(bytesRole).toByteArray() == folder) {
      placesList->setCurrentRow(row, QItemSelectionModel::NoUpdate);
      break;
    }
  return true;
}

const QByteArray* FileDialog::ChosenPatterns() const {
  return filters.empty() ? nullptr : &filters[(size_t)typeCombo->currentIndex()].patterns;
}

// Fills the list from the folder's entries in their order: folders, then the files the chosen
// filter matches. Names starting with a dot are hidden unless hidden files are shown.
void FileDialog::List() {
  tree->clear();
  tree->header()->setSortIndicator(memory.sortColumn, memory.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  const QByteArray* patterns = ChosenPatterns();
  QLocale locale;
  QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  QList<QTreeWidgetItem*> items;
  for (const Entry& e : entries) {
    if (e.name.startsWith('.') && !memory.showHidden) continue;
    if (!e.folder && patterns && !Matches(*patterns, e.name)) continue;
    auto* item = new QTreeWidgetItem;
    item->setText(columnName, e.shown);
    item->setIcon(columnName, e.folder ? folderIcon : fileIcon);
    item->setData(columnName, bytesRole, e.name);
    item->setData(columnName, folderRole, e.folder);
    if (!e.folder && e.size >= 0)
      item->setText(columnSize, locale.formattedDataSize(e.size, 1, QLocale::DataSizeTraditionalFormat));
    item->setTextAlignment(columnSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(columnKind, KindOf(e));
    if (e.modified >= 0) item->setText(columnDate, ShownDate(e.modified));
    items << item;
  }
  tree->addTopLevelItems(items);
  Preview();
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

// The keys of the dialog as a whole: Alt+Up the parent folder, Ctrl+H hidden files, Ctrl+L the
// folder field, Ctrl+1 to Ctrl+4 the order of the list. True when the key was one of them.
bool FileDialog::DialogKey(QKeyEvent* key) {
  if (key->modifiers() == Qt::AltModifier && key->key() == Qt::Key_Up) {
    Up();
    return true;
  }
  if (key->modifiers() != Qt::ControlModifier) return false;
  if (key->key() == Qt::Key_H) {
    hiddenCheck->toggle();
  } else if (key->key() == Qt::Key_L) {
    lookInEdit->setFocus(Qt::ShortcutFocusReason);
    lookInEdit->selectAll();
  } else if (key->key() >= Qt::Key_1 && key->key() < Qt::Key_1 + (int)columnCount) {
    SortBy(key->key() - Qt::Key_1);
  } else {
    return false;
  }
  return true;
}

// A click on a heading, or Ctrl and its number: the list by that column; the same column again
// the other way round. The row under the cursor stays the current one.
void FileDialog::SortBy(int column) {
  if (column == memory.sortColumn) {
    memory.ascending = !memory.ascending;
  } else {
    memory.sortColumn = column;
    memory.ascending = true;
  }
  QTreeWidgetItem* item = tree->currentItem();
  QByteArray current = item ? item->data(0, bytesRole).toByteArray() : QByteArray();
  bool selected = item && item->isSelected();
  SortEntries(&entries, memory.sortColumn, memory.ascending);
  List();
  for (int row = 0; row < tree->topLevelItemCount(); row++)
    if (tree->topLevelItem(row)->data(0, bytesRole).toByteArray() == current) {
      tree->setCurrentItem(tree->topLevelItem(row), 0,
                           selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
      tree->scrollToItem(tree->topLevelItem(row));
    }
}

// The places: home, the working folder, the folders files were last chosen in, the root and the
// mounted volumes; each folder once, in that order.
void FileDialog::FillPlaces() {
  struct Place {
    QString shown;
    QByteArray folder;
    QStyle::StandardPixmap icon;
  };
  std::vector<Place> places = {{QStringLiteral("ホーム"), HomeFolder(), QStyle::SP_DirHomeIcon},
                               {QStringLiteral("作業フォルダ"), WorkingFolder(), QStyle::SP_DirOpenIcon}};
  for (const QByteArray& recent : memory.recent) places.push_back({ShownFileName(NameOf(recent)), recent, QStyle::SP_DirIcon});
  places.push_back({QStringLiteral("/"), "/", QStyle::SP_ComputerIcon});
  for (const QByteArray& volume : MountedVolumes())
    places.push_back({ShownFileName(NameOf(volume)), volume, QStyle::SP_DriveHDIcon});
  placesList->clear();
  std::vector<QByteArray> listed;
  for (const Place& place : places) {
    if (std::find(listed.begin(), listed.end(), place.folder) != listed.end()) continue;
    listed.push_back(place.folder);
    auto* item = new QListWidgetItem(style()->standardIcon(place.icon), place.shown, placesList);
    item->setData(bytesRole, place.folder);
    item->setToolTip(ShownPath(place.folder));
  }
  for (int row = 0; row < placesList->count(); row++)
    if (placesList->item(row)->data(bytesRole).toByteArray() == folder)
      placesList->setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

void FileDialog::GoToPlace(QListWidgetItem* place) {
  if (place) Enter(place->data(bytesRole).toByteArray());
}

// The picture under the list's cursor as the editor would read it: at 1:1 with its size, depth
// and colours, or the editor's reason for refusing it. Nothing for a folder or another file.
void FileDialog::Preview() {
  if (!previewGiven || !previewPanel->isVisibleTo(this)) return;
  previewImage->clear();
  previewText->clear();
  QTreeWidgetItem* item = tree->currentItem();
  if (!item || item->data(0, folderRole).toBool()) return;
  QByteArray name = item->data(0, bytesRole).toByteArray();
  if (!IsPictureName(name)) return;
  PicturePreview picture;
  previewGiven(Joined(folder, name).constData(), &picture);
  if (!picture.read) {
    previewText->setText(QString::fromStdString(picture.refusal));
    return;
  }
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; y++)
    memcpy(image.scanLine(y), &picture.pixels[(size_t)y * picture.width], 4 * (size_t)picture.width);
  previewImage->setPixmap(QPixmap::fromImage(image));
  QString text = QStringLiteral("%1 × %2 ピクセル、%3 ビット、%4 色")
                     .arg(picture.width)
                     .arg(picture.height)
                     .arg(picture.depth)
                     .arg(picture.colours);
  if (picture.colours > 16) text += QStringLiteral("\n開くと 16 色に減らします。");
  previewText->setText(text);
}

// The names the completer offers for what is typed: those of the folder it names up to its last
// slash (the list's folder when there is none), folders with a slash behind them, files as the
// chosen filter lists them.
void FileDialog::Complete(const QString& typed) {
  qsizetype slash = typed.lastIndexOf(QLatin1Char('/'));
  QString before = typed.left(slash + 1);
  QByteArray from = slash < 0 ? folder : PathBytes(before, folder);
  if (from == completing) return;
  completing = from;
  std::vector<Entry> found;
  QStringList names;
  const QByteArray* patterns = ChosenPatterns();
  if (ReadFolder(from, &found)) {
    SortEntries(&found, columnName, true);
    for (const Entry& e : found) {
      if (e.name.startsWith('.') && !memory.showHidden) continue;
      if (!e.folder && patterns && !Matches(*patterns, e.name)) continue;
      names << before + e.shown + (e.folder ? QStringLiteral("/") : QString());
    }
  }
  completions->setStringList(names);
  completer->setCompletionPrefix(typed);
  if (!typed.isEmpty()) completer->complete();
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
  completing.clear();
  const QString& suffix = filters[(size_t)typeCombo->currentIndex()].suffix;
  QString typed = nameEdit->text();
  qsizetype dot = typed.lastIndexOf(QLatin1Char('.'));
  if (save && !suffix.isEmpty() && dot > 0 && dot > typed.lastIndexOf(QLatin1Char('/')) && dot + 1 < typed.size())
    nameEdit->setText(typed.left(dot + 1) + suffix);
}

void FileDialog::Remember() {
  if (!chosen.isEmpty()) NoteChosenFolder(&memory, kind, FolderOf(chosen));
  WriteMemory(memory);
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

void SetFileDialogPictures(const char* patterns, void (*preview)(const char* path, PicturePreview* out)) {
  picturePatternsGiven = patterns;
  previewGiven = preview;
}

std::string FileDialogMemoryPath() {
  const char* state = getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/dottario/file-dialog";
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/dottario/file-dialog";
  return "";
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool save, QWidget* parent) {
  QByteArray path;
  int filter;
  QString title;
  {
    FileDialog dialog(parent, *ofn, save);
    int answer = dialog.exec();
    dialog.Remember();
    if (answer != QDialog::Accepted) return FALSE;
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
