// The window layer's wait for events and its clock: BackendPoll runs Qt's event loop until a
// message is queued or the wait is over (a precise single-shot timer wakes the dispatcher for a
// bounded wait), BackendTickCount reads the monotonic clock in milliseconds (wrapping as a DWORD
// does, after about 49 days).
// After each round of Qt's events, the button events the pointer filter saw have been delivered.
// Depends on the window layer's core (PlatformMessagePending) and the main widget's drag state.
#include <time.h>

#include <cstdint>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "platform/core.h"
#include "platform/qt/qt_internal.h"

namespace {

// Qt's events read and delivered: with them every button event the pointer filter saw.
void ProcessEvents(QEventLoop::ProcessEventsFlags flags) {
  QCoreApplication::processEvents(flags);
  MainWidget::buttonInFlight = false;
}

}  // namespace

void BackendPoll(int waitMs) {
  ProcessEvents(QEventLoop::AllEvents);
  if (waitMs == 0 || PlatformMessagePending()) return;
  if (waitMs < 0) {
    while (!PlatformMessagePending()) ProcessEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return;
  }
  // A bounded wait: a timer wakes the event dispatcher when nothing else does.
  QDeadlineTimer deadline(waitMs, Qt::PreciseTimer);
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(waitMs);
  while (!PlatformMessagePending() && !deadline.hasExpired())
    ProcessEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

DWORD BackendTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (DWORD)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}
