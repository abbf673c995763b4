// The program's entry. The command line (dottario [FILE], --help, --version) is read before
// anything of Qt is made, so that help, version and usage errors need no display and open no
// window. Then a Qt application with the window layer's Qt backend, the program's icon and the id
// of its menu entry hands over to the editor's WinMain, with FILE as its command line; the file
// dialog is given the editor's picture reader first (platform/hooks.h).
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <cstdio>
#include <cstring>

#include "platform/hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/qt_backend.h"
#include "platform/win.h"

static const char usage[] =
    "Usage: dottario [FILE]\n"
    "Opens the tile graphics editor. FILE, when given, opens in place of the starting sheet\n"
    "data.bmp: a .map file as the map, any other file as the sheet (a 24-, 8- or 4-bit bitmap\n"
    "of 256 x 256 pixels).\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

static int UsageError(const char* what, const char* arg) {
  fprintf(stderr, "dottario: %s: %s\n%s", what, arg, usage);
  return 2;
}

// Standard output written whole: 0, else 1 (a closed or full output).
static int Printed(const char* text) {
  fputs(text, stdout);
  return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}

// The window's icon in the sizes a task bar or switcher shows (the 256-pixel one is the menu's,
// from the icon theme), found from the program's own place as the start-up files are: beside it
// in the build tree, under share/ once installed; else the icon theme's. Each file is read as
// PNG by name: a reader left to guess would load every image format plugin to ask it first. The
// file is opened here, and a place without it passed over: a reader given a name it cannot open
// warns on standard error at every start.
static QIcon ProgramIcon() {
  QString dir = QCoreApplication::applicationDirPath();
  for (const QString& root : {dir + "/icons/hicolor", dir + "/../share/icons/hicolor"}) {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
      QFile file(QStringLiteral("%1/%2x%2/apps/" DOTTARIO_APP_ID ".png").arg(root).arg(size));
      if (!file.open(QIODevice::ReadOnly)) continue;
      QImageReader reader(&file, "png");
      reader.setAutoDetectImageFormat(false);
      QImage image = reader.read();
      if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    if (!icon.isNull()) return icon;
  }
  return QIcon::fromTheme(QStringLiteral(DOTTARIO_APP_ID));
}

int main(int argc, char** argv) {
  const char* file = nullptr;
  bool options = true;  // until "--"
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (options && strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && strcmp(arg, "--help") == 0) {
      return Printed(usage);
    } else if (options && strcmp(arg, "--version") == 0) {
      return Printed("dottario " DOTTARIO_VERSION "\n");
    } else if (options && arg[0] == '-' && arg[1] != 0) {
      return UsageError("unknown option", arg);
    } else if (file) {
      return UsageError("more than one FILE", arg);
    } else {
      file = arg;
    }
  }

  // Qt sees the program's name only: FILE and the options are the editor's.
  int qtArgc = 1;
  QtPrepareHighDpi();
  QtPreparePresentation();
  QApplication application(qtArgc, argv);
  // The window's class (StartupWMClass of the menu entry) whatever name the program was started by.
  QCoreApplication::setApplicationName(QStringLiteral("dottario"));
  QCoreApplication::setApplicationVersion(QStringLiteral(DOTTARIO_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(DOTTARIO_APP_ID));
  QApplication::setWindowIcon(ProgramIcon());
  QtApplyLook();
  QtLoadJapanese();
  QtCatchEndSession();
  SetFileDialogPictures(picturePatterns, PreviewPicture);
  return WinMain(nullptr, nullptr, (char*)(file ? file : ""), SW_SHOWDEFAULT);
}
