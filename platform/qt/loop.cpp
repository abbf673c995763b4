// The window layer's wait for events and its clock: BackendPoll runs Qt's event loop until a
// message is queued or the wait is over (a precise single-shot timer wakes the dispatcher for a
// bounded wait), BackendTickCount reads the monotonic clock in milliseconds (wrapping as a DWORD
// does, after about 49 days).
// Depends on the window layer's core (PlatformMessagePending).
#include <time.h>

#include <cstdint>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "platform/core.h"

void BackendPoll(int waitMs) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (waitMs == 0 || PlatformMessagePending()) return;
  if (waitMs < 0) {
    while (!PlatformMessagePending())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return;
  }
  // A bounded wait: a timer wakes the event dispatcher when nothing else does.
  QDeadlineTimer deadline(waitMs, Qt::PreciseTimer);
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(waitMs);
  while (!PlatformMessagePending() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

DWORD BackendTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (DWORD)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}
