// The widgets of the window records: the main window becomes a MainWidget of its client size
// (the outer size less a 4 px border each side and a 19 px caption), a button a QPushButton, an
// edit control a QPlainTextEdit and a trackbar a horizontal QSlider, at the record's geometry; the
// user's clicks, edits and slider moves reach the parent as WM_COMMAND and WM_HSCROLL, while the
// program's own changes of text, range, position and enabling report nothing back. Destroying the
// main window deletes its children through their records first. The first main window installs
// the X11 pointer filter.
// Depends on the window layer's core (records, PostMessage), x11_confine and present.cpp's
// ShowBackgroundOnMap.
#include <algorithm>
#include <string>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "platform/core.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_internal.h"
#include "platform/qt/x11_confine.h"

namespace {

// The frame a window created at an outer size loses to its border (4 px each side) and caption.
const int frameSide = 4;
const int frameCaption = 19;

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

}  // namespace

QWidget* QtWidgetOf(HWND hwnd) { return WidgetOf(hwnd); }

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
