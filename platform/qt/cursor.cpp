// The pointer on the screen: the screen position of a window's client area, the pointer's
// position floored to logical pixels as the pointer messages are, and its confinement to a
// rectangle of the screen. The position is read from the X server in device pixels and the
// confinement is an X11 grab (x11_confine); on other platforms the position is Qt's, rounded, and
// the pointer is never confined.
// Depends on the window layer's core (PlatformMainWindow) and x11_confine.
#include <cmath>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "platform/core.h"
#include "platform/qt/qt_internal.h"
#include "platform/qt/x11_confine.h"

void* X11Display() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? static_cast<void*>(x11->display()) : nullptr;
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
  main = main->window();  // the top-level X window (the frame of a window with a menu bar)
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
