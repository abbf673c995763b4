// The logical pixel a pointer position falls in, at a device pixel ratio of 2, offscreen: every
// device position of a logical pixel's 2 x 2 block maps to that pixel, its last device column and
// row and the window's last pixel included, on both paths LogicalPixel takes: Qt's logical
// position floored (offscreen, Wayland) and, on X11, the device position the X server reported
// for the same event divided and floored (given here as PointerFilter records it). And what the
// pointer filter makes of an X server event for a drag.
#include <gtest/gtest.h>

#include <QPointF>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/qt/qt_internal.h"
#include "platform/qt/x11_confine.h"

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

// What an X server's pointer event is to a drag, read from its bytes as xcb hands them over
// (XInput 2 device events with xcb's full sequence number after the first 32 bytes): a motion
// with button 1, 2 or 3 in its mask is a drag's, a press or release of those buttons a drag's
// button; other buttons, a motion with no button, a mask that does not fit the event, another
// extension's event, are not.
TEST(X11DragEvent, KindFromTheEventsBytes) {
  const int opcode = 131;
  const uint16_t press = 4, release = 5, motion = 6;  // XI_ButtonPress, XI_ButtonRelease, XI_Motion
  struct Case {
    const char* what;
    int extension;
    uint16_t type;
    uint32_t detail;
    uint16_t maskWords;
    uint32_t mask;
    uint32_t length;  // 4-byte words after the first 32 bytes
    X11DragEvent kind;
  } cases[] = {
      {"motion, button 1 held", opcode, motion, 0, 1, 1u << 1, 14, x11DragMotion},
      {"motion, button 3 held", opcode, motion, 0, 1, 1u << 3, 14, x11DragMotion},
      {"motion, no button", opcode, motion, 0, 1, 0, 14, x11NotDrag},
      {"motion, only button 4", opcode, motion, 0, 1, 1u << 4, 14, x11NotDrag},
      {"motion without a mask", opcode, motion, 0, 0, 1u << 1, 14, x11NotDrag},
      {"mask past the event", opcode, motion, 0, 1, 1u << 1, 12, x11NotDrag},
      {"press of button 1", opcode, press, 1, 1, 0, 14, x11DragButton},
      {"release of button 3", opcode, release, 3, 1, 1u << 3, 14, x11DragButton},
      {"press of button 4 (wheel)", opcode, press, 4, 1, 0, 14, x11NotDrag},
      {"another extension", opcode + 1, motion, 0, 1, 1u << 1, 14, x11NotDrag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t e[128] = {};
    e[0] = 35;  // GenericEvent
    e[1] = (uint8_t)c.extension;
    memcpy(e + 4, &c.length, 4);
    memcpy(e + 8, &c.type, 2);
    memcpy(e + 16, &c.detail, 4);
    memcpy(e + 52, &c.maskWords, 2);
    memcpy(e + 84, &c.mask, 4);
    EXPECT_EQ(X11DragEventKind(e, opcode), c.kind);
  }
}
