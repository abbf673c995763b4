// What the files of the Qt 6 Widgets backend share. The main window is a widget whose whole area
// shows the window's framebuffer: the top-level widget itself, or, for a window with a menu bar,
// the widget below the bar in a top-level frame. Buttons, the edit control and the trackbar are
// real Qt widgets at the records' positions. Widget events become messages in the layer's queue.
//
// The pieces: widgets.cpp makes and changes the widgets of the records, events.cpp turns the
// main widget's events into messages, present.cpp shows the framebuffer and draws the glyphs,
// dialogs.cpp runs the modal dialogs, cursor.cpp places and confines the pointer, loop.cpp waits
// for events and reads the clock, startup.cpp prepares Qt before and after the application object.
// The backend's own files include this header, and so does the test of the pointer mapping;
// qt_main and the tests of the window use qt_backend.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/core.h"

class QPainter;
class QUrl;

inline QWidget* WidgetOf(Window* w) { return w ? static_cast<QWidget*>(w->native) : nullptr; }

inline QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), (qsizetype)s.size()); }

// The X display when Qt runs on X11 (the xcb platform); null on any other platform.
void* X11Display();

// ---- device pixels -----------------------------------------------------------------------------

// The device position of the last pointer event the X server sent, read before Qt converts it to
// logical pixels (which it rounds).
struct NativePointer {
  unsigned long window = 0;
  double x = 0, y = 0;
};
extern NativePointer lastNativePointer;

// Keeps lastNativePointer up to date from the X server's pointer events; installed on X11 with
// the first main window.
class PointerFilter : public QAbstractNativeEventFilter {
 public:
  explicit PointerFilter(int opcode) : inputOpcode(opcode) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

 private:
  int inputOpcode;
};

// The logical pixel that contains a pointer position of widget (in its logical coordinates).
QPoint LogicalPixel(const QWidget* widget, const QPointF& p);

// ---- the menu bar ------------------------------------------------------------------------------

// The top-level frame of a main window with a menu bar: the bar above, the main window's widget
// below it at its client size. Its close button is the window's (events.cpp).
class MainFrame : public QWidget {
 public:
  explicit MainFrame(Window* w) : record(w) {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Window* record;
};

// Opens the first drop-down menu of the window's menu bar, as Alt and F10 do; false without one.
bool OpenMenuBar(Window* w);

// ---- the main window ---------------------------------------------------------------------------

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

// The main window's widget. Painting and the texts kept for it are in present.cpp; the input,
// close, resize and drop events in events.cpp.
// A text's glyphs black on white in an image of width x textLineHeight (0x00RRGGBB): drawn as
// one line starting at x, or composed of each character's glyph drawn alone (what the window
// shows; the same pixels).
QImage DrawnGlyphLine(const QString& text, int width, int x = 0);
QImage ComposedGlyphLine(const std::string& text, int width);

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
  ~MainWidget() override {
    if (dragging == this) dragging = nullptr;
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 public:
  // The widget a drag began on (a press Qt gave to the widget itself), until its release.
  static MainWidget* dragging;
  // A button pressed or let go that Qt has not delivered yet (set by the X11 pointer filter,
  // cleared by the event loop once Qt has delivered what it read).
  static bool buttonInFlight;
  // The pointer's motion in a drag on this widget, from the X server's event: posted at once, as
  // Qt would deliver it (during a drag every motion is the pressed widget's). False when Qt is to
  // deliver it: another window's event, a button event still on its way, a menu or a modal
  // dialog open, no button held.
  bool TakeDragMotion(const NativePointer& p);

  // A text was drawn into the framebuffer: it replaces the runs whose boxes it covers.
  // pixels: the box's pixels as the text leaves them, row by row.
  void NoteText(const QRect& box, const QPoint& origin, const QString& text, std::vector<uint32_t> pixels);

 protected:
  void PresentTextsSharp(QPainter& painter, const QRect& area);

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  static std::string LocalPathBytes(const QUrl& url);

 public:
  bool firstPaintDone = false;  // the whole widget has been painted once

 private:
  Window* record;
  bool altAlone = false;  // Alt is down and no other key or button came since it went down
  std::vector<TextRun> texts;
};

// The window's white background, painted by the X server the moment the main window is mapped
// and taken away again after its first paint.
void ShowBackgroundOnMap(QWidget* main);
