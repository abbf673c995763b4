// The Qt 6 Widgets backend of the window layer: the main window is a top-level widget whose
// whole area shows the window's framebuffer; buttons, the edit control and the trackbar are real
// Qt widgets at the records' positions. Widget events become messages in the layer's queue.
#include <time.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "platform/core.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/font_pages.h"
#include "platform/qt/x11_background.h"
#include "platform/qt/x11_confine.h"

namespace {

// The frame a window created at an outer size loses to its border (4 px each side) and caption.
const int frameSide = 4;
const int frameCaption = 19;

const int glyphPixelSize = 14;

QWidget* WidgetOf(Window* w) { return w ? static_cast<QWidget*>(w->native) : nullptr; }

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), (qsizetype)s.size()); }

// Virtual-key code of a Qt key, 0 for keys the window does not report.
int VirtualKeyOf(int key) {
  switch (key) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // the same codes, 65..90
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;  // 48..57
  return 0;
}

// ---- the main window ---------------------------------------------------------------------------

class MainWidget : public QWidget {
 public:
  explicit MainWidget(Window* w) : record(w) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Drops are always taken by the widget; whether the window wants them is the record's
    // acceptsDrops, which can change after creation.
    setAcceptDrops(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    QRect shown(0, 0, record->fbWidth, record->fbHeight);
    if (!record->framebuffer.empty()) {
      QImage image(reinterpret_cast<const uchar*>(record->framebuffer.data()), record->fbWidth,
                   record->fbHeight, record->fbWidth * 4, QImage::Format_RGB32);
      for (const QRect& r : event->region().intersected(shown)) painter.drawImage(r.topLeft(), image, r);
    }
    // Whatever lies beyond the framebuffer (a window larger than its cap, or a moment while
    // resizing) is background.
    for (const QRect& r : event->region().subtracted(QRegion(shown))) painter.fillRect(r, Qt::white);
    // Once the first whole window has been drawn, with the glyphs of every control, the font
    // file's pages read for them are let go of (see AdviseFontFilesRandom).
    static bool fontPagesAdvised = false;
    if (!fontPagesAdvised) {
      fontPagesAdvised = true;
      QTimer::singleShot(0, [] { AdviseFontFilesRandom(); });
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    setFocus(Qt::MouseFocusReason);  // a click in the client area takes the keys back
    QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
      PlatformPostPointer(record, WM_LBUTTONDOWN, p.x(), p.y());
    else if (event->button() == Qt::RightButton)
      PlatformPostPointer(record, WM_RBUTTONDOWN, p.x(), p.y());
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    QPoint p = event->position().toPoint();
    PlatformPostPointer(record, WM_MOUSEMOVE, p.x(), p.y());
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) PlatformPostPointer(record, WM_LBUTTONUP, p.x(), p.y());
  }

  void keyPressEvent(QKeyEvent* event) override {
    int vk = VirtualKeyOf(event->key());
    if (vk == 0) {
      event->ignore();
      return;
    }
    PostMessage(record, WM_KEYDOWN, (WPARAM)vk, 0);
  }

  void closeEvent(QCloseEvent* event) override {
    // The window procedure decides; its default destroys the window.
    event->ignore();
    PostMessage(record, WM_CLOSE, 0, 0);
  }

  void resizeEvent(QResizeEvent* event) override {
    QSize s = event->size();
    if (s.width() != record->fbWidth || s.height() != record->fbHeight)
      PlatformResizeClient(record, s.width(), s.height());
    update();
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    if (record->acceptsDrops && event->mimeData()->hasUrls())
      event->acceptProposedAction();
    else
      event->ignore();
  }

  void dragMoveEvent(QDragMoveEvent* event) override {
    if (record->acceptsDrops && event->mimeData()->hasUrls())
      event->acceptProposedAction();
    else
      event->ignore();
  }

  void dropEvent(QDropEvent* event) override {
    if (!record->acceptsDrops || !event->mimeData()->hasUrls()) {
      event->ignore();
      return;
    }
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    if (paths.empty()) {
      event->ignore();
      return;
    }
    event->acceptProposedAction();
    PlatformPostDrop(record, paths);
  }

 private:
  Window* record;
};

// After a modal dialog closes, focus goes to the root window when no window manager is there to
// hand it back; give it to the main window.
void ReactivateMainWindow() {
  QWidget* main = WidgetOf(PlatformMainWindow());
  if (!main) return;
  main->raise();
  main->activateWindow();
  main->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget* DialogParent(Window* owner) {
  QWidget* parent = WidgetOf(owner);
  if (!parent) parent = WidgetOf(PlatformMainWindow());
  return parent ? parent->window() : nullptr;
}

// ---- controls ----------------------------------------------------------------------------------

QWidget* CreateButton(Window* w, QWidget* parent) {
  auto* button = new QPushButton(FromUtf8(w->text), parent);
  button->setFocusPolicy(Qt::NoFocus);
  QObject::connect(button, &QPushButton::clicked, [w] {
    PostMessage(w->parent, WM_COMMAND, (WPARAM)(uint16_t)w->id | ((WPARAM)BN_CLICKED << 16),
                (LPARAM)w);
  });
  return button;
}

// The program keeps CR LF line ends, the way a multi-line edit control wants them.
QString EditText(const std::string& text) {
  QString s = FromUtf8(text);
  s.remove(QLatin1Char('\r'));
  return s;
}

QWidget* CreateEdit(Window* w, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setFrameShape(QFrame::NoFrame);
  edit->setVerticalScrollBarPolicy((w->style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAsNeeded);
  edit->setHorizontalScrollBarPolicy((w->style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAsNeeded);
  edit->setFocusPolicy(Qt::ClickFocus);
  edit->setPlainText(EditText(w->text));
  QObject::connect(edit, &QPlainTextEdit::textChanged, [w, edit] {
    w->text = edit->toPlainText().toStdString();
    PostMessage(w->parent, WM_COMMAND, (WPARAM)(uint16_t)w->id | ((WPARAM)EN_CHANGE << 16),
                (LPARAM)w);
  });
  return edit;
}

QWidget* CreateTrackbar(Window* w, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setFocusPolicy(Qt::NoFocus);
  slider->setRange(w->rangeMin, w->rangeMax);
  slider->setValue(w->pos);
  QObject::connect(slider, &QSlider::valueChanged, [w](int value) {
    w->pos = value;
    PostMessage(w->parent, WM_HSCROLL, (WPARAM)TB_THUMBTRACK | ((WPARAM)(uint16_t)value << 16),
                (LPARAM)w);
  });
  return slider;
}

// ---- pointer confinement -----------------------------------------------------------------------

void* X11Display() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? static_cast<void*>(x11->display()) : nullptr;
}

// The window's white background is painted by the X server the moment the window is mapped,
// so the first pixels show before the first paint has gone through Qt.
void ShowBackgroundOnMap(QWidget* main) {
  if (void* display = X11Display()) X11SetWindowBackground(display, (unsigned long)main->winId(), 0xFFFFFF);
}

}  // namespace

// ---- the look ----------------------------------------------------------------------------------

void QtApplyLook() {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(12);
  QApplication::setFont(font);
}

QWidget* QtWidgetOf(HWND hwnd) { return WidgetOf(hwnd); }

// ---- hooks -------------------------------------------------------------------------------------

void BackendCreateWindow(Window* w) {
  if (w->kind == kindMain) {
    auto* main = new MainWidget(w);
    w->native = main;
    // The core allocates the framebuffer from this size once the hook returns.
    w->fbWidth = std::max(1, w->width - 2 * frameSide);
    w->fbHeight = std::max(1, w->height - 2 * frameSide - frameCaption);
    main->resize(w->fbWidth, w->fbHeight);
    // The record keeps the default position as (0, 0): the window system places such a window.
    if (w->x != 0 || w->y != 0) main->move(w->x, w->y);
    main->setWindowTitle(FromUtf8(w->text));
    main->setEnabled(w->enabled);
    return;
  }

  QWidget* parent = WidgetOf(w->parent);
  QWidget* widget = nullptr;
  switch (w->kind) {
    case kindButton: widget = CreateButton(w, parent); break;
    case kindEdit: widget = CreateEdit(w, parent); break;
    case kindTrackbar: widget = CreateTrackbar(w, parent); break;
    case kindMain: break;
  }
  w->native = widget;
  if (!widget) return;
  widget->setGeometry(w->x, w->y, w->width, w->height);
  widget->setEnabled(w->enabled);
  widget->setVisible(w->visible || (w->style & WS_VISIBLE));
}

void BackendDestroyWindow(Window* w) {
  QWidget* widget = WidgetOf(w);
  if (!widget) return;
  if (w->kind == kindMain) {
    // Children go first, each through its own record, so that no record keeps a pointer to a
    // widget that Qt deleted together with its parent.
    for (Window* child : platformWindows) {
      if (child->parent != w || !child->native) continue;
      delete static_cast<QWidget*>(child->native);
      child->native = nullptr;
    }
    if (void* display = X11Display()) X11ForgetConfineWindow(display);
  }
  w->native = nullptr;
  delete widget;
}

void BackendShowWindow(Window* w, int showCmd) {
  QWidget* widget = WidgetOf(w);
  if (!widget) return;
  if (showCmd == 0) {
    widget->hide();
    return;
  }
  if (w->kind == kindMain) ShowBackgroundOnMap(widget);
  widget->show();
  if (w->kind == kindMain) {
    widget->raise();
    widget->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
  }
}

void BackendTextChanged(Window* w) {
  QWidget* widget = WidgetOf(w);
  if (!widget) return;
  switch (w->kind) {
    case kindMain: widget->setWindowTitle(FromUtf8(w->text)); break;
    case kindButton: static_cast<QPushButton*>(widget)->setText(FromUtf8(w->text)); break;
    case kindEdit: {
      auto* edit = static_cast<QPlainTextEdit*>(widget);
      QSignalBlocker quiet(edit);  // the program's own text is no user change
      edit->setPlainText(EditText(w->text));
      break;
    }
    case kindTrackbar: break;
  }
}

void BackendTrackbarChanged(Window* w) {
  if (w->kind != kindTrackbar) return;
  auto* slider = static_cast<QSlider*>(WidgetOf(w));
  if (!slider) return;
  QSignalBlocker quiet(slider);
  slider->setRange(w->rangeMin, w->rangeMax);
  slider->setValue(w->pos);
}

void BackendEnableChanged(Window* w) {
  if (QWidget* widget = WidgetOf(w)) widget->setEnabled(w->enabled);
}

void BackendPresent(Window* w) {
  QWidget* widget = WidgetOf(w);
  std::vector<RECT> changes = PlatformTakeChanges(w);
  if (!widget || changes.empty()) return;
  // Only what changed is repainted and pushed to the display; the child controls are left alone
  // unless a change lies under them.
  QRegion region;
  for (const RECT& r : changes) region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  widget->repaint(region);  // at once: the pen's pixel reaches the screen without a loop turn
}

namespace {

// The glyphs of one text line, black on white in the text's box, drawn once and kept: the status
// line shows the same few texts again and again. Up to linesKept lines (about 17 KiB each at
// most); then it starts afresh.
const size_t linesKept = 32;

const QImage& GlyphLine(const std::string& text, int width) {
  static std::unordered_map<std::string, QImage>* lines = new std::unordered_map<std::string, QImage>;
  auto it = lines->find(text);
  if (it != lines->end()) return it->second;
  if (lines->size() >= linesKept) lines->clear();
  // Kept for the whole run and never destroyed: a QFont must not outlive the application object.
  static QFont* font = [] {
    auto* f = new QFont(QStringLiteral("IPAGothic"));
    f->setPixelSize(glyphPixelSize);
    f->setStyleStrategy(QFont::NoAntialias);
    return f;
  }();
  static const int ascent = QFontMetrics(*font).ascent();
  QImage image(width, textLineHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(*font);
    painter.setPen(Qt::black);
    painter.drawText(0, ascent, FromUtf8(text));
  }
  // QPainter sets the top byte of what it touches; the framebuffer holds 0x00RRGGBB.
  for (int row = 0; row < textLineHeight; row++) {
    auto* p = reinterpret_cast<uint32_t*>(image.scanLine(row));
    for (int col = 0; col < width; col++) p[col] &= 0x00FFFFFF;
  }
  return lines->emplace(text, std::move(image)).first->second;
}

}  // namespace

void BackendDrawGlyphs(Window*, int, int, const std::string& text, uint32_t* box) {
  int width = TextPixelWidth(text);
  if (text.empty() || width <= 0) return;
  const QImage& line = GlyphLine(text, width);
  for (int row = 0; row < textLineHeight; row++)
    memcpy(box + (size_t)row * width, line.constScanLine(row), 4 * (size_t)width);
}

void BackendPoll(int waitMs) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (waitMs == 0 || PlatformMessagePending()) return;
  if (waitMs < 0) {
    while (!PlatformMessagePending())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return;
  }
  // A bounded wait: a timer wakes the event dispatcher when nothing else does.
  QDeadlineTimer deadline(waitMs, Qt::PreciseTimer);
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(waitMs);
  while (!PlatformMessagePending() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void BackendMessageBox(Window* owner, const std::string& text, const std::string& title) {
  {
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(title), FromUtf8(text), QMessageBox::Ok,
                    DialogParent(owner));
    box.exec();
  }
  ReactivateMainWindow();
}

namespace {

// The filter pairs of the record as Qt name filters. A description already names its pattern in
// parentheses ("ビットマップ(*.bmp)"); one that does not gets it added.
QStringList NameFilters(const char* filter) {
  QStringList filters;
  if (!filter) return filters;
  const char* p = filter;
  while (*p) {
    QString description = QString::fromUtf8(p);
    p += strlen(p) + 1;
    QString pattern = QString::fromUtf8(p);
    if (*p) p += strlen(p) + 1;
    if (!description.contains(QLatin1Char('(')) && !pattern.isEmpty())
      description += QStringLiteral(" (") + QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                     QLatin1Char(')');
    filters << description;
  }
  return filters;
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
  QFileDialog dialog(DialogParent(ofn->hwndOwner),
                     QString::fromUtf8(ofn->lpstrTitle ? ofn->lpstrTitle : ""));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  QStringList filters = NameFilters(ofn->lpstrFilter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= (DWORD)filters.size())
      dialog.selectNameFilter(filters[(int)ofn->nFilterIndex - 1]);
  }
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt) dialog.setDefaultSuffix(QString::fromUtf8(ofn->lpstrDefExt));
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own confirmation answers No unless the user says Yes.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(ofn->Flags & OFN_OVERWRITEPROMPT));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }

  QString previous = (ofn->lpstrFile && ofn->nMaxFile > 0)
                         ? QString::fromUtf8(ofn->lpstrFile, (qsizetype)strnlen(ofn->lpstrFile, ofn->nMaxFile))
                         : QString();
  if (!previous.isEmpty()) {
    QFileInfo info(previous);
    dialog.setDirectory(info.absolutePath());
    if (!info.isDir()) dialog.selectFile(info.fileName());
  } else if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    dialog.setDirectory(QString::fromUtf8(ofn->lpstrInitialDir));
  } else {
    dialog.setDirectory(QDir::currentPath());
  }

  if (dialog.exec() != QDialog::Accepted) return FALSE;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return FALSE;
  QByteArray path = chosen.first().toUtf8();
  if (!ofn->lpstrFile || (size_t)path.size() + 1 > ofn->nMaxFile) {
    // A path is never cut short: one that does not fit is refused.
    QMessageBox box(QMessageBox::NoIcon, dialog.windowTitle(),
                    QStringLiteral("パスが長すぎます。"), QMessageBox::Ok,
                    DialogParent(ofn->hwndOwner));
    box.exec();
    return FALSE;
  }
  memcpy(ofn->lpstrFile, path.constData(), (size_t)path.size() + 1);
  return TRUE;
}

}  // namespace

BOOL BackendFileDialog(OPENFILENAME* ofn, bool save) {
  BOOL result = RunFileDialog(ofn, save);
  ReactivateMainWindow();
  return result;
}

POINT BackendClientOrigin(Window* w) {
  QWidget* widget = WidgetOf(w);
  if (!widget) return POINT{0, 0};
  QPoint p = widget->mapToGlobal(QPoint(0, 0));
  return POINT{p.x(), p.y()};
}

POINT BackendCursorPos() {
  QPoint p = QCursor::pos();
  return POINT{p.x(), p.y()};
}

void BackendClipCursor(const RECT* screenRect) {
  void* display = X11Display();
  QWidget* main = WidgetOf(PlatformMainWindow());
  if (!display || !main) return;
  if (!screenRect) {
    X11ReleasePointer(display);
    return;
  }
  QPoint origin = main->mapToGlobal(QPoint(0, 0));
  X11ConfinePointer(display, (unsigned long)main->winId(),
                                screenRect->left - origin.x(), screenRect->top - origin.y(),
                                screenRect->right - screenRect->left,
                                screenRect->bottom - screenRect->top);
}

DWORD BackendTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (DWORD)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}
