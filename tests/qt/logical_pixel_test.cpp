// The logical pixel a pointer position falls in, at a device pixel ratio of 2, offscreen: every
// device position of a logical pixel's 2 x 2 block maps to that pixel, its last device column and
// row and the window's last pixel included, on both paths LogicalPixel takes: Qt's logical
// position floored (offscreen, Wayland) and, on X11, the device position the X server reported
// for the same event divided and floored (given here as PointerFilter records it).
#include <gtest/gtest.h>

#include <QPointF>
#include <QWidget>
#include <cmath>

#include "platform/qt/qt_internal.h"

namespace {

// A widget at a device pixel ratio of 2 on the offscreen screen, whose own ratio is 1.
class RatioTwoWidget : public QWidget {
 protected:
  int metric(PaintDeviceMetric m) const override {
    if (m == PdmDevicePixelRatio) return 2;
    if (m == PdmDevicePixelRatioScaled) return (int)(2 * devicePixelRatioFScale());
    return QWidget::metric(m);
  }
};

// The main window's client size; its last pixel is (631, 452).
const int clientWidth = 632, clientHeight = 453;

struct Cell {
  int x, y;
};
const Cell cells[] = {{0, 0}, {1, 0}, {20, 30}, {315, 226}, {clientWidth - 1, clientHeight - 1}};
// Where in a logical pixel's block a device position lies: its first and last device column or
// row, and a fraction into the last (XInput 2 reports fractions of a device pixel).
const double offsets[] = {0.0, 1.0, 1.75};

class LogicalPixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widget.resize(clientWidth, clientHeight);
    ASSERT_EQ(widget.devicePixelRatioF(), 2.0);
    window = (unsigned long)widget.winId();
    ASSERT_NE(window, 0ul);
  }
  void TearDown() override { lastNativePointer = NativePointer{}; }

  RatioTwoWidget widget;
  unsigned long window = 0;
};

}  // namespace

TEST_F(LogicalPixelTest, EveryDevicePositionOfAPixelsBlockMapsToThatPixel) {
  for (const Cell& cell : cells) {
    for (double dx : offsets) {
      for (double dy : offsets) {
        const double deviceX = 2 * cell.x + dx, deviceY = 2 * cell.y + dy;
        SCOPED_TRACE(testing::Message() << "device " << deviceX << ", " << deviceY);
        {
          SCOPED_TRACE("Qt's logical position");
          lastNativePointer = NativePointer{};
          QPoint p = LogicalPixel(&widget, QPointF(deviceX / 2, deviceY / 2));
          EXPECT_EQ(p.x(), cell.x);
          EXPECT_EQ(p.y(), cell.y);
        }
        {
          // Qt hands the event over with its position rounded to logical pixels, which for the
          // last device column or row of the window lies outside it.
          SCOPED_TRACE("X11 device position");
          lastNativePointer = NativePointer{window, deviceX, deviceY};
          QPoint p = LogicalPixel(&widget, QPointF(std::round(deviceX / 2), std::round(deviceY / 2)));
          EXPECT_EQ(p.x(), cell.x);
          EXPECT_EQ(p.y(), cell.y);
        }
      }
    }
  }
}

// The X server's device position counts only for the event it belongs to: one reported to
// another window, or one that lies more than a logical pixel away from Qt's position (an event
// Qt made itself, such as a press sent by a test), leaves Qt's position to be floored. In each
// row the one position taken instead of the other would give another pixel.
TEST_F(LogicalPixelTest, ADevicePositionCountsOnlyForItsOwnEvent) {
  struct Row {
    const char* what;
    bool otherWindow;
    double deviceX, deviceY;
    QPointF at;
    Cell pixel;
  } rows[] = {
      {"the same event, Qt's position rounded up", false, 41, 61, {21, 31}, {20, 30}},
      {"another window", true, 42.5, 62.5, {20.5, 30.5}, {20, 30}},
      {"more than a pixel away in x", false, 44, 61, {20.5, 30.5}, {20, 30}},
      {"more than a pixel away in y", false, 41, 58, {20.5, 30.5}, {20, 30}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    lastNativePointer = NativePointer{row.otherWindow ? window + 1 : window, row.deviceX, row.deviceY};
    QPoint p = LogicalPixel(&widget, row.at);
    EXPECT_EQ(p.x(), row.pixel.x);
    EXPECT_EQ(p.y(), row.pixel.y);
  }
}
