// Qt prepared for the program. Before the application object: a fractional device pixel ratio
// rounded to a whole one (QT_SCALE_FACTOR too), changes sent to the X server through the socket
// and Qt's own event dispatcher (a user's own setting of either kept), the menu bar always the
// window's own. After it: the Fusion style (the menu bar without its own Alt navigation, the
// extension icons read on first use) with the IPAGothic 12 px font, Qt's own texts in Japanese
// (when the qtbase_ja translation is installed), and SIGTERM and SIGHUP turned into WM_ENDSESSION on the main loop, through a socket
// pair the signal handler writes to; with no main window the signal takes its default action.
// A watcher thread makes sure the end comes within a second whatever the loop is doing: when the
// loop has not taken the end within a moment (it is busy on a long step), the editor's
// KeepWorkWhileBusy writes the recovery copies from that thread, the temporary files of a write
// under way are removed, and the process ends with status 0.
// Depends on the window layer's core (PlatformMainWindow, PostMessage), the file layer
// (RemoveWriteLeftovers) and the editor's hooks (KeepWorkWhileBusy).
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTranslator>

#include "platform/core.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/qt/qt_backend.h"

// ---- the look ----------------------------------------------------------------------------------

namespace {

// A standard icon of the style read only when it is first drawn or measured. The menu bar makes
// its extension button's icon as the bar is made, and reading that icon's file asks every image
// format plugin whether it knows the file, loading each plugin and the libraries behind it; the
// button shows only when the bar is too narrow for its menus.
class IconOnFirstUse : public QIconEngine {
 public:
  IconOnFirstUse(QStyle* style, QStyle::StandardPixmap which) : style(style), which(which) {}
  QIconEngine* clone() const override { return new IconOnFirstUse(style, which); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }

 private:
  const QIcon& Icon() {
    if (!read) {
      read = true;
      if (style) icon = style->standardIcon(which);
    }
    return icon;
  }
  QPointer<QStyle> style;
  QStyle::StandardPixmap which;
  bool read = false;
  QIcon icon;
};

// The program's look: Fusion, with the menu bar's own Alt navigation turned off (Alt and F10 are
// the main widget's, so that the menu never takes a key the edit control has) and the tool bar
// extension icons read on first use.
class EditorStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
      return QIcon(new IconOnFirstUse(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

void QtApplyLook() {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(new EditorStyle(fusion));
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(12);
  QApplication::setFont(font);
  // Qt's painting hands a long run of gradient pixels (the scroll bars' handles) to the global
  // thread pool in pieces, which starts a thread for each processor, each with its own stack and
  // heap arena, for a few hundred pixels once in a while: one thread does.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
}

// ---- device pixel ratio, language, end of session ----------------------------------------------

void QtPrepareHighDpi() {
  // A ratio from the screen (Xft.dpi: 144 gives 1.5) is rounded to a whole one, so that every
  // picture pixel is a square of whole device pixels.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  // QT_SCALE_FACTOR is applied as given, past the rounding policy: a fractional one is rounded
  // the same way here (never below 1).
  const char* given = getenv("QT_SCALE_FACTOR");
  if (!given || !*given) return;
  char* end = nullptr;
  double factor = strtod(given, &end);
  if (end == given || *end || !(factor > 0) || factor == std::round(factor)) return;
  char whole[16];
  snprintf(whole, sizeof whole, "%d", (int)std::max(1.0, std::round(factor)));
  setenv("QT_SCALE_FACTOR", whole, 1);
}

void QtPreparePresentation() {
  // Changes reach the X server through the socket, not through shared memory: with a shared
  // image Qt waits for the server (a round trip) before it paints over a part it has just shown,
  // which every pen step does, while the few changed pixels cost nothing to send.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  // Qt's own event dispatcher, which takes an X event to the window sooner than GLib's.
  setenv("QT_NO_GLIB", "1", 0);
  // The menu bar is always the window's own, the one Alt and F10 open: Qt would otherwise ask the
  // session bus for a desktop's global menu when the bar is made (a bus connection, its thread,
  // and without a bus the start of a bus launcher), which delays the first pixel for nothing.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

void QtLoadJapanese() {
  // The whole interface is Japanese, so Qt's own texts are too, whatever the system locale says.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  auto* translator = new QTranslator(qApp);
  if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
}

namespace {

int endSessionPipe[2] = {-1, -1};  // written by the signal handler, read on the event loop
sem_t endSessionRaised;             // posted by the signal handler, waited for by the watcher
std::atomic<int> endSessionSignal{0};  // the signal that ends the session
std::atomic<int> endSessionTaken{0};   // the loop has taken the end
// How long the loop has to take the end before the watcher keeps the work itself: short enough
// that the copies are written and the process has ended well within a second of the signal.
const int busyGraceMs = 300;

void OnEndSessionSignal(int signal) {
  int saved = errno;
  endSessionSignal = signal;
  char byte = 1;
  ssize_t ignored = write(endSessionPipe[0], &byte, 1);
  (void)ignored;
  sem_post(&endSessionRaised);
  errno = saved;
}

// The session end reaches the editor as WM_ENDSESSION once its dialogs are closed (as cancelled),
// so that the handler runs on the main loop and not inside a dialog.
void DeliverEndSession(int signal) {
  endSessionTaken = 1;
  Window* main = PlatformMainWindow();
  if (!main) {
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  PostMessage(main, WM_ENDSESSION, TRUE, 0);
}

// The watcher: after each end-of-session signal, gives the loop busyGraceMs to take it; past
// that the loop is busy, and the work is kept from here.
void* WatchEndSession(void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) {
    if (sem_wait(&endSessionRaised) != 0) continue;
    for (int waited = 0; waited < busyGraceMs && !endSessionTaken; waited += 10) {
      struct timespec step = {0, 10 * 1000 * 1000};
      nanosleep(&step, nullptr);
    }
    if (endSessionTaken) continue;
    if (KeepWorkWhileBusy()) {
      RemoveWriteLeftovers();
      _exit(0);
    }
    int signal = endSessionSignal;
    ::signal(signal, SIG_DFL);
    kill(getpid(), signal);
  }
  return nullptr;
}

}  // namespace

void QtCatchEndSession() {
  if (endSessionPipe[0] >= 0) return;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, endSessionPipe) != 0) return;
  auto* notifier = new QSocketNotifier(endSessionPipe[1], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char byte;
    if (read(endSessionPipe[1], &byte, 1) == 1) DeliverEndSession(endSessionSignal ? endSessionSignal.load() : SIGTERM);
  });
  sem_init(&endSessionRaised, 0, 0);
  pthread_t watcher;
  if (pthread_create(&watcher, nullptr, WatchEndSession, nullptr) == 0) pthread_detach(watcher);
  struct sigaction action = {};
  action.sa_handler = OnEndSessionSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}
