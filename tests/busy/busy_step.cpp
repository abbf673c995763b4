// The editor with one step of the tests' own, for a session that ends while the editor is busy:
// F12 stops the loop on a long step that takes no message for a minute, after making the file
// named by DOTTARIO_BUSY_MARK, so that a test knows the loop is busy. Were the step to run to its
// end, the program would end with status 3. Built with the program's own entry; only the tests
// build it, and nothing of it is installed.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace {

class BusyStep : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F12) return false;
    if (const char* mark = getenv("DOTTARIO_BUSY_MARK"))
      if (int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
        ssize_t ignored = write(fd, "1", 1);
        (void)ignored;
        close(fd);
      }
    for (int ms = 0; ms < 60000; ms++) {
      struct timespec step = {0, 1000 * 1000};
      nanosleep(&step, nullptr);
    }
    _exit(3);
  }
};

void InstallBusyStep() { QCoreApplication::instance()->installEventFilter(new BusyStep(QCoreApplication::instance())); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallBusyStep)
