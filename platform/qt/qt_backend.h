// What the Qt backend offers beyond the window layer's hooks: the look the program starts with
// and, for tests, the widget that shows a window record.
#pragma once

#include "platform/win.h"

class QWidget;

// Fusion style and the IPAGothic 12 px application font.
void QtApplyLook();
// Before the application object: a fractional device pixel ratio becomes a whole one.
void QtPrepareHighDpi();
// Before the application object: how the window's pixels reach the display, and the event
// dispatcher (a user's own setting of either is kept).
void QtPreparePresentation();
// Qt's own texts (file dialogs, questions, buttons) in Japanese.
void QtLoadJapanese();
// SIGTERM and SIGHUP end the session: the main window hears WM_ENDSESSION.
void QtCatchEndSession();
// The widget of a window or control; null once the window is destroyed.
QWidget* QtWidgetOf(HWND hwnd);
