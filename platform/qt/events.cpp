// The main window's input: the widget's mouse, key, wheel, close, resize and drop events become
// messages in the window layer's queue, keys as virtual-key codes (arrows, letters and digits;
// no other key is reported) and pointer positions as the logical pixel that contains them. Alt
// pressed and let go alone, and F10, open the menu bar while the main widget itself has the
// keyboard; keys that reach it from the edit control it passes over.
// Dropped files arrive as the bytes of their local paths while the window accepts drops; a drop
// with no local file is refused, and one with a NUL in a name is refused with a message box.
// On X11 the pointer's device position is read from the X server's own events (PointerFilter),
// since Qt rounds it on the way to logical pixels; elsewhere only Qt's logical position is known.
// There, too, the motion of a drag that began on the widget is taken from the X server's event
// and posted at once, without Qt's delivery.
// Depends on the window layer's core (PlatformPost*, PostMessage), the X11 event decoding in
// x11_confine and, for the refused name, BackendMessageBox.
#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "platform/core.h"
#include "platform/qt/qt_internal.h"
#include "platform/qt/x11_confine.h"

namespace {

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

}  // namespace

// ---- device pixels -----------------------------------------------------------------------------

NativePointer lastNativePointer;

namespace {

// A device position of the X server's, in the top-level window, in the widget's logical
// coordinates (the widget lies below the menu bar when there is one).
QPointF InWidget(const QWidget* widget, const NativePointer& n) {
  const qreal ratio = widget->devicePixelRatioF();
  const QPoint offset = widget->mapTo(widget->window(), QPoint(0, 0));
  return QPointF(n.x / ratio - offset.x(), n.y / ratio - offset.y());
}

}  // namespace

bool PointerFilter::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  NativePointer p;
  if (!X11PointerEventPosition(message, inputOpcode, &p.window, &p.x, &p.y)) return false;
  lastNativePointer = p;
  // A drag's motion goes to the window's queue from here: Qt's delivery (its queue of window
  // system events, the search for the child under the pointer, the event objects) would add a
  // good part of a pen step's time. Qt reads all the events waiting before it delivers any, so a
  // motion that follows a press or release not yet delivered is left to Qt, in its order.
  switch (X11DragEventKind(message, inputOpcode)) {
    case x11DragButton:
      MainWidget::buttonInFlight = true;
      return false;
    case x11DragMotion:
      return MainWidget::dragging && MainWidget::dragging->TakeDragMotion(p);
    case x11NotDrag:
      return false;
  }
  return false;
}

MainWidget* MainWidget::dragging = nullptr;
bool MainWidget::buttonInFlight = false;

bool MainWidget::TakeDragMotion(const NativePointer& p) {
  const QWidget* top = window();
  if (buttonInFlight || p.window != (unsigned long)top->winId()) return false;
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget() || !isVisible() || !isEnabled())
    return false;
  QPointF at = InWidget(this, p);
  PlatformPostPointer(record, WM_MOUSEMOVE, (int)std::floor(at.x()), (int)std::floor(at.y()));
  return true;
}

// The logical pixel that contains a pointer position: at a device pixel ratio of 2 a logical
// pixel is a 2 x 2 block of device pixels and each of the four maps to it (floor, never round).
// On X11 the device position of the same event is divided and floored; elsewhere Qt's logical
// position is floored. The X server's position is the top-level window's, in which the widget
// lies below the menu bar when there is one.
QPoint LogicalPixel(const QWidget* widget, const QPointF& p) {
  const NativePointer& n = lastNativePointer;
  if (widget->devicePixelRatioF() != 1.0 && n.window == (unsigned long)widget->window()->winId()) {
    QPointF at = InWidget(widget, n);
    if (std::abs(at.x() - p.x()) <= 1.0 && std::abs(at.y() - p.y()) <= 1.0)
      return QPoint((int)std::floor(at.x()), (int)std::floor(at.y()));
  }
  return QPoint((int)std::floor(p.x()), (int)std::floor(p.y()));
}

// ---- the main window's events ------------------------------------------------------------------

void MainWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);  // a click in the client area takes the keys back
  altAlone = false;
  QPoint p = LogicalPixel(this, event->position());
  dragging = this;
  if (event->button() == Qt::LeftButton)
    PlatformPostPointer(record, WM_LBUTTONDOWN, p.x(), p.y());
  else if (event->button() == Qt::RightButton)
    PlatformPostPointer(record, WM_RBUTTONDOWN, p.x(), p.y());
}

void MainWidget::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = LogicalPixel(this, event->position());
  PlatformPostPointer(record, WM_MOUSEMOVE, p.x(), p.y());
}

void MainWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton && dragging == this) dragging = nullptr;
  QPoint p = LogicalPixel(this, event->position());
  if (event->button() == Qt::LeftButton) PlatformPostPointer(record, WM_LBUTTONUP, p.x(), p.y());
}

// A widget hidden in a drag ends it: Qt's grab goes with it.
void MainWidget::hideEvent(QHideEvent*) {
  if (dragging == this) dragging = nullptr;
}

void MainWidget::keyPressEvent(QKeyEvent* event) {
  // A key the edit control passed over is not the window's to open the menu with.
  bool own = QApplication::focusWidget() == this;
  bool alt = event->key() == Qt::Key_Alt && !(event->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier));
  altAlone = own && alt;
  bool f10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier;
  if (own && f10 && OpenMenuBar(record)) return;
  int vk = VirtualKeyOf(event->key());
  if (vk == 0) {
    event->ignore();
    return;
  }
  PlatformPostKey(record, vk, (event->modifiers() & Qt::ControlModifier) != 0,
                  (event->modifiers() & Qt::ShiftModifier) != 0);
}

void MainWidget::keyReleaseEvent(QKeyEvent* event) {
  bool open = altAlone && event->key() == Qt::Key_Alt && QApplication::focusWidget() == this;
  altAlone = false;
  if (!open || !OpenMenuBar(record)) event->ignore();
}

void MainWidget::wheelEvent(QWheelEvent* event) {
  int delta = event->angleDelta().y();
  if (delta == 0) {
    event->ignore();
    return;
  }
  QPoint p = LogicalPixel(this, event->position());
  PlatformPostWheel(record, delta, p.x(), p.y());
}

void MainWidget::closeEvent(QCloseEvent* event) {
  // The window procedure decides; its default destroys the window.
  event->ignore();
  PostMessage(record, WM_CLOSE, 0, 0);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  event->ignore();
  PostMessage(record, WM_CLOSE, 0, 0);
}

void MainWidget::resizeEvent(QResizeEvent* event) {
  QSize s = event->size();
  if (s.width() != record->fbWidth || s.height() != record->fbHeight)
    PlatformResizeClient(record, s.width(), s.height());
  update();
}

void MainWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (record->acceptsDrops && event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void MainWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (record->acceptsDrops && event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void MainWidget::dropEvent(QDropEvent* event) {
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
std::string MainWidget::LocalPathBytes(const QUrl& url) {
  QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (!url.host().isEmpty()) path = "//" + url.host(QUrl::FullyEncoded).toLatin1() + path;
  return path.toStdString();
}
