// What the Qt backend offers beyond the window layer's hooks: the look the program starts with
// and, for tests, the widget that shows a window record.
#pragma once

#include "platform/win.h"

class QWidget;

// Fusion style and the IPAGothic 12 px application font.
void QtApplyLook();
// The widget of a window or control; null once the window is destroyed.
QWidget* QtWidgetOf(HWND hwnd);
