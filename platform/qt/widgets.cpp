// The widgets of the window records: the main window becomes a MainWidget of its client size
// (the outer size less a 4 px border each side and a 19 px caption), a button a QPushButton, an
// edit control a QPlainTextEdit and a trackbar a horizontal QSlider, at the record's geometry; the
// user's clicks, edits and slider moves reach the parent as WM_COMMAND and WM_HSCROLL, while the
// program's own changes of text, range, position and enabling report nothing back. Destroying the
// main window deletes its children through their records first. The first main window installs
// the X11 pointer filter.
// A main window with a menu bar is a MainFrame: a QMenuBar above the MainWidget, which keeps its
// client size while the frame is as much taller as the bar. The menus' items are QActions that
// follow their records; an item chosen posts WM_COMMAND, a drop-down menu about to show sends
// WM_INITMENUPOPUP first. The bar's own Alt handling is turned off by the program's style
// (startup.cpp; Alt and F10 are the main widget's, events.cpp), so that the menu never takes a key
// the edit control has.
// Depends on the window layer's core (records, PostMessage, the menu calls), x11_confine and
// present.cpp's ShowBackgroundOnMap.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QVBoxLayout>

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

// The scroll bar's picture as it paints it now.
QImage BarPicture(QScrollBar* bar) {
  QImage image(bar->size() * bar->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(bar->devicePixelRatio());
  image.fill(Qt::transparent);
  bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The program's text in place of the edit control's, shown as setPlainText shows it (the cursor
// and the view at the start, no undo), but only the part between the common beginning and end
// is replaced, so that the control repaints just the lines that changed, and it does so at once:
// left for later, its repaint would join the main window's next one, and the display would be
// sent the bounding rectangle of both.
// The horizontal scroll bar's range follows the longest line, which a text of other tokens moves
// by a character or two while the bar's picture stays the same to the pixel. Its repaint, and
// the relayout of the whole control that its range change queues, would send all of the control
// with the lines; so while the text changes the bar stays quiet, and afterwards it is painted
// again only when its picture with the new range differs from the one with the old. That holds
// while the bar is always shown (its range decides nothing about the layout) and sits at its
// start (a new range keeps it there, so no scroll is lost).
void SetEditText(QPlainTextEdit* edit, const QString& text) {
  QString old = edit->toPlainText();
  if (old == text) return;
  qsizetype n = std::min(old.size(), text.size()), head = 0, tail = 0;
  while (head < n && old[head] == text[head]) head++;
  while (tail < n - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail]) tail++;
  QScrollBar* bar = edit->horizontalScrollBar();
  const int oldMin = bar->minimum(), oldMax = bar->maximum(), oldPage = bar->pageStep();
  const bool quiet = edit->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && bar->isVisible() &&
                     bar->updatesEnabled() && bar->value() == oldMin;
  std::optional<QSignalBlocker> blocker;
  if (quiet) {
    // Set directly: setUpdatesEnabled(true) would repaint the whole bar when let go again.
    bar->setAttribute(Qt::WA_UpdatesDisabled, true);
    blocker.emplace(bar);
  }
  QTextCursor cursor(edit->document());
  cursor.setPosition((int)head);
  cursor.setPosition((int)(old.size() - tail), QTextCursor::KeepAnchor);
  cursor.insertText(text.mid(head, text.size() - head - tail));
  edit->document()->clearUndoRedoStacks();
  if (edit->textCursor().position() != 0) edit->moveCursor(QTextCursor::Start);
  if (bar->value() != 0) bar->setValue(0);
  if (edit->verticalScrollBar()->value() != 0) edit->verticalScrollBar()->setValue(0);
  // The scroll bars' new ranges (queued by the control) first, so that one repaint shows all.
  QCoreApplication::sendPostedEvents(edit->document()->documentLayout(), QEvent::MetaCall);
  QCoreApplication::sendPostedEvents(edit, QEvent::MetaCall);
  if (quiet) {
    blocker.reset();
    bar->setAttribute(Qt::WA_UpdatesDisabled, false);
    const int newMin = bar->minimum(), newMax = bar->maximum(), newPage = bar->pageStep();
    if (bar->value() != oldMin) {
      // Not expected (the start stays where it was), but then the view follows the bar.
      emit bar->valueChanged(bar->value());
      bar->update();
    } else if (newMin != oldMin || newMax != oldMax || newPage != oldPage) {
      QImage now = BarPicture(bar);
      bar->setAttribute(Qt::WA_UpdatesDisabled, true);
      {
        QSignalBlocker still(bar);
        bar->setRange(oldMin, oldMax);
        bar->setPageStep(oldPage);
        QImage before = BarPicture(bar);
        bar->setRange(newMin, newMax);
        bar->setPageStep(newPage);
        bar->setAttribute(Qt::WA_UpdatesDisabled, false);
        if (before != now) bar->update();
      }
    }
  }
  QCoreApplication::sendPostedEvents(edit->window(), QEvent::UpdateRequest);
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

// ---- menus -------------------------------------------------------------------------------------

// The item's label, state and kind on its action.
void ShowItem(const MenuItem& item) {
  auto* action = static_cast<QAction*>(item.native);
  if (!action) return;
  action->setSeparator((item.flags & MF_SEPARATOR) != 0);
  action->setText(FromUtf8(item.text));
  action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
}

// The action of item `index` of m, added at the end of m's widget (a QMenuBar or a QMenu); for a
// drop-down menu its QMenu with all its items.
void AddItem(Menu* m, int index) {
  auto* holder = static_cast<QWidget*>(m->native);
  MenuItem& item = m->items[(size_t)index];
  QAction* action;
  if (Menu* popup = item.popup) {
    auto* menu = new QMenu(holder);
    popup->native = menu;
    QObject::connect(menu, &QMenu::aboutToShow, [popup] { PlatformInitMenuPopup(popup); });
    for (size_t i = 0; i < popup->items.size(); i++) AddItem(popup, (int)i);
    action = menu->menuAction();
  } else {
    action = new QAction(holder);
    QObject::connect(action, &QAction::triggered, [m, action] {
      for (size_t i = 0; i < m->items.size(); i++)
        if (m->items[i].native == action) PlatformChooseMenuItem(m, (int)i);
    });
  }
  holder->addAction(action);
  item.native = action;
  ShowItem(item);
}

int BarHeight(QMenuBar* bar, int width) {
  int height = bar->heightForWidth(width);
  return height > 0 ? height : bar->sizeHint().height();
}

// The frame of a main widget that is still a top-level widget: it takes the widget's place, title
// and position, and is shown if the widget was.
MainFrame* MakeFrame(Window* w, QWidget* main) {
  auto* frame = new MainFrame(w);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  frame->setWindowTitle(main->windowTitle());
  frame->setEnabled(main->isEnabled());
  bool shown = main->isVisible();
  QPoint at = main->pos();
  main->setParent(frame);
  layout->addWidget(main);
  main->show();  // with the frame
  if (shown) {
    frame->move(at);
    frame->show();
  }
  return frame;
}

// The window's menu bar built from its records, in place of the one its frame had; the frame as
// much taller than the client area as the bar.
void ShowMenuBar(Window* w) {
  QWidget* main = WidgetOf(w);
  if (!main) return;
  if (!w->menu && main->isWindow()) return;
  auto* frame = main->isWindow() ? MakeFrame(w, main) : main->window();
  auto* layout = static_cast<QVBoxLayout*>(frame->layout());
  QWidget* old = layout->menuBar();
  QMenuBar* bar = nullptr;
  if (w->menu) {
    bar = new QMenuBar(frame);
    w->menu->native = bar;
    for (size_t i = 0; i < w->menu->items.size(); i++) AddItem(w->menu, (int)i);
  }
  layout->setMenuBar(bar);
  delete old;
  frame->resize(main->width(), main->height() + (bar ? BarHeight(bar, main->width()) : 0));
}

}  // namespace

QWidget* QtWidgetOf(HWND hwnd) { return WidgetOf(hwnd); }

bool OpenMenuBar(Window* w) {
  auto* bar = w && w->menu ? static_cast<QMenuBar*>(w->menu->native) : nullptr;
  if (!bar) return false;
  for (QAction* action : bar->actions())
    if (action->menu() && action->isEnabled() && action->isVisible()) {
      bar->setActiveAction(action);
      return true;
    }
  return false;
}

void BackendMenuChanged(Window* w) { ShowMenuBar(w); }

void BackendMenuItemAdded(Menu* m, int index) {
  if (m->native) AddItem(m, index);
}

void BackendMenuItemRemoved(Menu* m, int index) {
  const MenuItem& item = m->items[(size_t)index];
  if (item.popup)
    delete static_cast<QMenu*>(item.popup->native);  // its action goes with it
  else
    delete static_cast<QAction*>(item.native);
}

void BackendMenuItemChanged(Menu* m, int index) { ShowItem(m->items[(size_t)index]); }

// ---- hooks -------------------------------------------------------------------------------------

void BackendCreateWindow(Window* w) {
  if (w->kind == kindMain) {
    // The X11 pointer filter, installed once; its destruction at the program's end takes it out
    // of the event dispatcher again (by then gone with the application object).
    static std::unique_ptr<PointerFilter> pointerFilter;
    static bool filtering = false;
    if (!filtering) {
      if (void* display = X11Display()) {
        pointerFilter = std::make_unique<PointerFilter>(X11InputOpcode(display));
        qApp->installNativeEventFilter(pointerFilter.get());
      }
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
    main->setWindowTitle(FromUtf8(w->text));
    if (w->menu) ShowMenuBar(w);
    // The record keeps the default position as (0, 0): the window system places such a window.
    QWidget* top = main->window();
    if (w->x != 0 || w->y != 0) top->move(w->x, w->y);
    top->setEnabled(w->enabled);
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
    // A frame goes with the widget, and its menu bar with the menus' actions.
    widget = widget->window();
  }
  w->native = nullptr;
  delete widget;
}

void BackendShowWindow(Window* w, int showCmd) {
  QWidget* widget = WidgetOf(w);
  if (!widget) return;
  // A main window shows as its top-level widget (its frame when it has a menu bar).
  QWidget* shown = w->kind == kindMain ? widget->window() : widget;
  if (showCmd == 0) {
    shown->hide();
    return;
  }
  if (w->kind == kindMain) ShowBackgroundOnMap(shown);
  shown->show();
  if (w->kind == kindMain) {
    shown->raise();
    shown->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
  }
}

void BackendTextChanged(Window* w) {
  QWidget* widget = WidgetOf(w);
  if (!widget) return;
  switch (w->kind) {
    case kindMain: widget->window()->setWindowTitle(FromUtf8(w->text)); break;
    case kindButton: static_cast<QPushButton*>(widget)->setText(FromUtf8(w->text)); break;
    case kindEdit: {
      auto* edit = static_cast<QPlainTextEdit*>(widget);
      QSignalBlocker quiet(edit);  // the program's own text is no user change
      SetEditText(edit, EditText(w->text));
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
  QWidget* widget = WidgetOf(w);
  if (widget) (w->kind == kindMain ? widget->window() : widget)->setEnabled(w->enabled);
}
