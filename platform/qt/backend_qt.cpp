// The Qt 6 Widgets backend of the window layer: the main window is a top-level widget whose
// whole area shows the window's framebuffer; buttons, the edit control and the trackbar are real
// Qt widgets at the records' positions. Widget events become messages in the layer's queue.
#include <errno.h>
#include <malloc.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "platform/core.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/file_dialog.h"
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

// ---- device pixels -----------------------------------------------------------------------------

// The device position of the last pointer event the X server sent, read before Qt converts it to
// logical pixels (which it rounds).
struct NativePointer {
  unsigned long window = 0;
  double x = 0, y = 0;
};
NativePointer lastNativePointer;

class PointerFilter : public QAbstractNativeEventFilter {
 public:
  explicit PointerFilter(int opcode) : inputOpcode(opcode) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type == "xcb_generic_event_t") {
      NativePointer p;
      if (X11PointerEventPosition(message, inputOpcode, &p.window, &p.x, &p.y)) lastNativePointer = p;
    }
    return false;
  }

 private:
  int inputOpcode;
};

void* X11Display();

// The logical pixel that contains a pointer position: at a device pixel ratio of 2 a logical
// pixel is a 2 x 2 block of device pixels and each of the four maps to it (floor, never round).
// On X11 the device position of the same event is divided and floored; elsewhere Qt's logical
// position is floored.
QPoint LogicalPixel(const QWidget* widget, const QPointF& p) {
  qreal ratio = widget->devicePixelRatioF();
  const NativePointer& n = lastNativePointer;
  if (ratio != 1.0 && n.window == (unsigned long)widget->winId() &&
      std::abs(n.x / ratio - p.x()) <= 1.0 && std::abs(n.y / ratio - p.y()) <= 1.0)
    return QPoint((int)std::floor(n.x / ratio), (int)std::floor(n.y / ratio));
  return QPoint((int)std::floor(p.x()), (int)std::floor(p.y()));
}

// A text as drawn into the framebuffer, kept to be drawn again at full resolution when the window
// is shown at a device pixel ratio above 1 (the framebuffer itself holds logical pixels). The box's
// pixels as the text left them tell whether it is still shown: anything drawn over it since then
// leaves it to the framebuffer.
struct TextRun {
  QRect box;       // the text's white box, inside the framebuffer
  QPoint origin;   // where the text starts (its box's corner before the clip)
  QString text;
  std::vector<uint32_t> pixels;
};
const size_t textRunLimit = 64;

QFont* GlyphFont() {
  // Kept for the whole run and never destroyed: a QFont must not outlive the application object.
  static QFont* font = [] {
    auto* f = new QFont(QStringLiteral("IPAGothic"));
    f->setPixelSize(glyphPixelSize);
    f->setStyleStrategy(QFont::NoAntialias);
    return f;
  }();
  return font;
}

std::vector<uint32_t> BoxPixels(const Window* w, const QRect& box) {
  std::vector<uint32_t> out;
  out.reserve((size_t)box.width() * box.height());
  for (int row = box.top(); row <= box.bottom(); row++) {
    const uint32_t* p = w->framebuffer.data() + (size_t)row * w->fbWidth;
    out.insert(out.end(), p + box.left(), p + box.right() + 1);
  }
  return out;
}

// ---- the main window ---------------------------------------------------------------------------

void AfterFirstPaint(QWidget* main);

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
    if (!firstPaintDone) {
      firstPaintDone = true;
      AfterFirstPaint(this);
    }
    PresentTextsSharp(painter, event->rect());
  }

 public:
  // A text was drawn into the framebuffer: it replaces the runs whose boxes it covers.
  // pixels: the box's pixels as the text leaves them, row by row.
  void NoteText(const QRect& box, const QPoint& origin, const QString& text, std::vector<uint32_t> pixels) {
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [&](const TextRun& t) { return t.box.intersects(box); }),
                texts.end());
    if (texts.size() >= textRunLimit) texts.erase(texts.begin());
    texts.push_back({box, origin, text, std::move(pixels)});
  }

 protected:
  // At a device pixel ratio above 1 the texts still shown are drawn again over their scaled
  // pixels at full resolution, in the same font, black on the same white box.
  void PresentTextsSharp(QPainter& painter, const QRect& area) {
    if (devicePixelRatioF() <= 1.0 || texts.empty()) return;
    QRect frame(0, 0, record->fbWidth, record->fbHeight);
    painter.setFont(*GlyphFont());
    painter.setPen(Qt::black);
    static const int ascent = QFontMetrics(*GlyphFont()).ascent();
    for (size_t i = 0; i < texts.size();) {
      const TextRun& t = texts[i];
      if (!frame.contains(t.box) || BoxPixels(record, t.box) != t.pixels) {
        texts.erase(texts.begin() + (std::ptrdiff_t)i);
        continue;
      }
      if (t.box.intersects(area)) {
        painter.save();
        painter.setClipRect(t.box);
        painter.fillRect(t.box, Qt::white);
        painter.drawText(t.origin.x(), t.origin.y() + ascent, t.text);
        painter.restore();
      }
      i++;
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    setFocus(Qt::MouseFocusReason);  // a click in the client area takes the keys back
    QPoint p = LogicalPixel(this, event->position());
    if (event->button() == Qt::LeftButton)
      PlatformPostPointer(record, WM_LBUTTONDOWN, p.x(), p.y());
    else if (event->button() == Qt::RightButton)
      PlatformPostPointer(record, WM_RBUTTONDOWN, p.x(), p.y());
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    QPoint p = LogicalPixel(this, event->position());
    PlatformPostPointer(record, WM_MOUSEMOVE, p.x(), p.y());
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QPoint p = LogicalPixel(this, event->position());
    if (event->button() == Qt::LeftButton) PlatformPostPointer(record, WM_LBUTTONUP, p.x(), p.y());
  }

  void keyPressEvent(QKeyEvent* event) override {
    int vk = VirtualKeyOf(event->key());
    if (vk == 0) {
      event->ignore();
      return;
    }
    PlatformPostKey(record, vk, (event->modifiers() & Qt::ControlModifier) != 0);
  }

  void wheelEvent(QWheelEvent* event) override {
    int delta = event->angleDelta().y();
    if (delta == 0) {
      event->ignore();
      return;
    }
    QPoint p = LogicalPixel(this, event->position());
    PlatformPostWheel(record, delta, p.x(), p.y());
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
    bool nulInName = false;
    for (const QUrl& url : event->mimeData()->urls()) {
      if (!url.isLocalFile()) continue;
      std::string path = LocalPathBytes(url);
      nulInName |= path.find('\0') != std::string::npos;
      paths.push_back(path);
    }
    if (paths.empty() || nulInName) {
      event->ignore();
      // A name with a NUL in it (%00) names no file; cut at the NUL it would open another one.
      // The message comes once the drop is over, so the drag source is not kept waiting.
      if (nulInName) {
        Window* w = record;
        QTimer::singleShot(0, this, [w] {
          BackendMessageBox(w, "ファイル名にNUL文字（%00）が含まれているため開けません。", "エラー");
        });
      }
      return;
    }
    event->acceptProposedAction();
    PlatformPostDrop(record, paths);
  }

  // The local path of a file URL as the bytes the filesystem holds: the percent-encoding is
  // undone byte for byte, not read as UTF-8, so a name in any encoding (a Shift_JIS name from
  // an old archive) arrives unchanged.
  static std::string LocalPathBytes(const QUrl& url) {
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty()) path = "//" + url.host(QUrl::FullyEncoded).toLatin1() + path;
    return path.toStdString();
  }

 private:
  Window* record;
  bool firstPaintDone = false;
  std::vector<TextRun> texts;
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
  // The text area shows the window under it (the class background, white) instead of filling
  // its own: as an opaque child it would split every paint of the whole window into the bands
  // around it, and the X backend would keep a copy buffer as large as the largest band (about
  // 1 MiB) for the rest of the run.
  edit->viewport()->setAutoFillBackground(false);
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

// When the first whole window has been drawn, with the glyphs of every control: the start-up
// background is taken away, and the font file's pages read for the glyphs are let go of (see
// AdviseFontFilesRandom).
void AfterFirstPaint(QWidget* main) {
  QPointer<QWidget> shown(main);
  QTimer::singleShot(0, [shown] {
    if (void* display = X11Display(); display && shown) X11ClearWindowBackground(display, (unsigned long)shown->winId());
    AdviseFontFilesRandom();
    // What the start-up allocated and has freed again (font and image loading, the first
    // layouts) goes back to the system instead of staying in the heap.
    malloc_trim(0);
  });
}

// The window's white background is painted by the X server the moment the window is mapped,
// so the first pixels show before the first paint has gone through Qt. Only for that: once the
// program has painted, the window has no background of its own again (see AfterFirstPaint).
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

// ---- device pixel ratio, language, end of session ----------------------------------------------

void QtPrepareHighDpi() {
  // A ratio from the screen (Xft.dpi: 144 gives 1.5) is rounded to a whole one, so that every
  // picture pixel is a square of whole device pixels.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  // QT_SCALE_FACTOR is applied as given, past the rounding policy: a fractional one is rounded
  // the same way here (never below 1).
  const char* given = getenv("QT_SCALE_FACTOR");
  if (!given || !*given) return;
  char* end = nullptr;
  double factor = strtod(given, &end);
  if (end == given || *end || !(factor > 0) || factor == std::round(factor)) return;
  char whole[16];
  snprintf(whole, sizeof whole, "%d", (int)std::max(1.0, std::round(factor)));
  setenv("QT_SCALE_FACTOR", whole, 1);
}

void QtPreparePresentation() {
  // Changes reach the X server through the socket, not through shared memory: with a shared
  // image Qt waits for the server (a round trip) before it paints over a part it has just shown,
  // which every pen step does, while the few changed pixels cost nothing to send.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  // Qt's own event dispatcher, which takes an X event to the window sooner than GLib's.
  setenv("QT_NO_GLIB", "1", 0);
}

void QtLoadJapanese() {
  // The whole interface is Japanese, so Qt's own texts are too, whatever the system locale says.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  auto* translator = new QTranslator(qApp);
  if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

namespace {

int endSessionPipe[2] = {-1, -1};  // written by the signal handler, read on the event loop

void OnEndSessionSignal(int) {
  int saved = errno;
  char byte = 1;
  ssize_t ignored = write(endSessionPipe[0], &byte, 1);
  (void)ignored;
  errno = saved;
}

// The session end reaches the editor as WM_ENDSESSION once its dialogs are closed (as cancelled),
// so that the handler runs on the main loop and not inside a dialog.
void DeliverEndSession(int signal) {
  Window* main = PlatformMainWindow();
  if (!main) {
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  PostMessage(main, WM_ENDSESSION, TRUE, 0);
}

}  // namespace

void QtCatchEndSession() {
  if (endSessionPipe[0] >= 0) return;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, endSessionPipe) != 0) return;
  auto* notifier = new QSocketNotifier(endSessionPipe[1], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char byte;
    if (read(endSessionPipe[1], &byte, 1) == 1) DeliverEndSession(SIGTERM);
  });
  struct sigaction action = {};
  action.sa_handler = OnEndSessionSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// ---- hooks -------------------------------------------------------------------------------------

void BackendCreateWindow(Window* w) {
  if (w->kind == kindMain) {
    static bool filtering = false;
    if (!filtering) {
      if (void* display = X11Display()) qApp->installNativeEventFilter(new PointerFilter(X11InputOpcode(display)));
      filtering = true;
    }
    auto* main = new MainWidget(w);
    w->native = main;
    // The core allocates the framebuffer from this size once the hook returns.
    w->fbWidth = std::max(1, w->width - 2 * frameSide);
    w->fbHeight = std::max(1, w->height - 2 * frameSide - frameCaption);
    main->resize(w->fbWidth, w->fbHeight);
    if (w->minWidth > 0 && w->minHeight > 0)
      main->setMinimumSize(std::max(1, w->minWidth - 2 * frameSide),
                           std::max(1, w->minHeight - 2 * frameSide - frameCaption));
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

namespace {

// How much a group of changed rectangles may cover beyond them: the display is sent a group's
// bounding rectangle, so rectangles far apart (the pen's spot in the magnifier and in the sheet
// view) go in groups of their own.
const int groupSlack = 4096;

int Area(const QRect& r) { return r.width() * r.height(); }

// The changed rectangles of a paint in groups that lie close together: each rectangle joins the
// first group it adds little to, in one pass (a paint that changes many scattered blocks, a
// palette edit, gives hundreds of rectangles).
std::vector<QRegion> ChangeGroups(const std::vector<RECT>& changes) {
  std::vector<QRegion> groups;
  std::vector<QRect> bounds;
  for (const RECT& c : changes) {
    QRect r(c.left, c.top, c.right - c.left, c.bottom - c.top);
    size_t g = 0;
    while (g < groups.size() && Area(bounds[g].united(r)) > Area(bounds[g]) + Area(r) + groupSlack) g++;
    if (g == groups.size()) {
      groups.emplace_back(r);
      bounds.push_back(r);
    } else {
      groups[g] += r;
      bounds[g] = bounds[g].united(r);
    }
  }
  return groups;
}

}  // namespace

void BackendPresent(Window* w) {
  QWidget* widget = WidgetOf(w);
  std::vector<RECT> changes = PlatformTakeChanges(w);
  if (!widget || changes.empty()) return;
  // Only what changed is repainted and pushed to the display, at once (the pen's pixel reaches
  // the screen without a loop turn); the child controls are left alone unless a change lies
  // under them.
  for (const QRegion& group : ChangeGroups(changes)) widget->repaint(group);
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
  QFont* font = GlyphFont();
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

void BackendDrawGlyphs(Window* w, int x, int y, const std::string& text, uint32_t* box) {
  int width = TextPixelWidth(text);
  if (text.empty() || width <= 0) return;
  const QImage& line = GlyphLine(text, width);
  for (int row = 0; row < textLineHeight; row++)
    memcpy(box + (size_t)row * width, line.constScanLine(row), 4 * (size_t)width);
  // Kept for drawing again only where the window is shown above ratio 1, with the pixels the
  // core copies into the part of the box inside the framebuffer.
  auto* main = w->kind == kindMain ? static_cast<MainWidget*>(w->native) : nullptr;
  QRect shown = QRect(x, y, width, textLineHeight).intersected(QRect(0, 0, w->fbWidth, w->fbHeight));
  if (!main || main->devicePixelRatioF() <= 1.0 || shown.isEmpty()) return;
  std::vector<uint32_t> pixels;
  for (int row = shown.top(); row <= shown.bottom(); row++) {
    const uint32_t* p = box + (size_t)(row - y) * width + (shown.left() - x);
    pixels.insert(pixels.end(), p, p + shown.width());
  }
  main->NoteText(shown, QPoint(x, y), FromUtf8(text), std::move(pixels));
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

bool BackendQuestion(Window* owner, const std::string& text, const std::string& title,
                     const std::string& okLabel, const std::string& cancelLabel, bool defaultOk) {
  bool ok;
  {
    QMessageBox box(QMessageBox::Question, FromUtf8(title), FromUtf8(text), QMessageBox::NoButton,
                    DialogParent(owner));
    QPushButton* first = box.addButton(FromUtf8(okLabel), QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(FromUtf8(cancelLabel), QMessageBox::RejectRole);
    box.setDefaultButton(defaultOk ? first : second);
    box.setEscapeButton(second);
    box.exec();
    ok = box.clickedButton() == first;
  }
  ReactivateMainWindow();
  return ok;
}

BOOL BackendFileDialog(OPENFILENAME* ofn, bool save) {
  BOOL result = RunFileDialog(ofn, save, DialogParent(ofn->hwndOwner));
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
  // QCursor::pos() rounds the device position to logical pixels; the pointer messages floor it.
  // On X11 the device position is asked for and floored the same way.
  if (void* display = X11Display()) {
    int x, y;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && X11PointerPosition(display, &x, &y)) {
      qreal ratio = screen->devicePixelRatio();
      return POINT{(LONG)std::floor(x / ratio), (LONG)std::floor(y / ratio)};
    }
  }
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
  // The confinement window lives in device pixels.
  QPoint origin = main->mapToGlobal(QPoint(0, 0));
  qreal ratio = main->devicePixelRatioF();
  auto device = [ratio](LONG v) { return (int)std::lround(v * ratio); };
  X11ConfinePointer(display, (unsigned long)main->winId(), device(screenRect->left - origin.x()),
                    device(screenRect->top - origin.y()), device(screenRect->right - screenRect->left),
                    device(screenRect->bottom - screenRect->top));
}

DWORD BackendTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (DWORD)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}
