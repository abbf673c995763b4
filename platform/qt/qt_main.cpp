// The program's entry. The command line (dottario [FILE], --help, --version) is read before
// anything of Qt is made, so that help, version and usage errors need no display and open no
// window. Then a Qt application with the window layer's Qt backend, the program's icon and the id
// of its menu entry hands over to the editor's WinMain, with FILE as its command line; the file
// dialog is given the editor's picture reader first (platform/hooks.h).
#include <png.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/hooks.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/qt_backend.h"
#include "platform/win.h"

// The usage: FILE in every form the editor reads, the keys and the pointer (from the editor's
// key table), what the buttons write and the tile order of the outputs, the options.
static std::string Usage() {
  return "Usage: dottario [FILE]\n"
         "Opens the tile graphics editor. FILE, when given, opens in place of the\n"
         "starting sheet data.bmp: a .map file as the map (16384 bytes of tile numbers,\n"
         "row by row), any other file as the sheet, a picture of 256 x 256 pixels known\n"
         "by its first bytes, or a file the editor writes, known by its name:\n"
         "  PNG        indexed of 1, 2, 4 or 8 bits, greyscale of 1 to 16 bits or\n"
         "             truecolour of 8 or 16 bits per channel, with or without alpha\n"
         "             (not used), interlaced or not (also any file named NAME.png)\n"
         "  GIF        its first picture, interlaced or not; a transparent index\n"
         "             keeps its colour\n"
         "  bitmap     a Windows bitmap (.bmp, .dib, .rle) of 24, 8 or 4 bits per\n"
         "             pixel, uncompressed or RLE8 and RLE4, with any header size\n"
         "             other programs write (OS/2 12, 40, 52, 56, 108, 124 bytes)\n"
         "  NAME.c     C source as the editor writes it: tiles 0-127, Pal, map_data\n"
         "  NAME.dat   character data: tiles 0-127 in the palette of the window\n"
         "A picture of more than 16 colours is reduced to its 16 most frequent colours\n"
         "at 4 bits per channel; one of up to 16 keeps its palette. A C source or data\n"
         "file fills the left half of the sheet and clears the right half to entry 0.\n"
         "\n"
         "Keys and pointer:\n" +
         KeysUsageText() +
         "\n"
         "SAVE writes the sheet as a 4-bit bitmap, or as a 4-bit PNG (each level as\n"
         "level x 17) when the name ends in .png (map mode: the .map file); the C\n"
         "source button writes C source (.c), the data button character data (.dat).\n"
         "Tile n of the .dat file and of the C source's cChrBg is the 16 x 16 square\n"
         "of the sheet in tile column n / 16 and tile row n % 16 (the tiles run down\n"
         "the columns); tiles 0 to 127, the left half, are written. Unsaved work is\n"
         "copied every 30 seconds to $XDG_STATE_HOME/dottario/ and offered back at the\n"
         "next start.\n"
         "\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n";
}

static int UsageError(const char* what, const char* arg) {
  fprintf(stderr, "dottario: %s: %s\n%s", what, arg, Usage().c_str());
  return 2;
}

// Standard output written whole: 0, else 1 (a closed or full output).
static int Printed(const char* text) {
  fputs(text, stdout);
  return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}

// One size of the window's icon, read by libpng into 32-bit ARGB; a null image when the file is
// missing or not a PNG of icon size. Read here and not by Qt's image reader, which would look
// through every image format plugin of the system first.
static QImage ReadIconFile(const QString& path) {
  const int largest = 256;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, QFile::encodeName(path).constData())) return {};
  if (png.width == 0 || png.height == 0 || png.width > largest || png.height > largest) {
    png_image_free(&png);
    return {};
  }
  png.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: ARGB32's words
  QImage image((int)png.width, (int)png.height, QImage::Format_ARGB32);
  if (image.isNull() ||
      !png_image_finish_read(&png, nullptr, image.bits(), (png_int_32)image.bytesPerLine(), nullptr)) {
    png_image_free(&png);
    return {};
  }
  return image;
}

// The window's icon in the sizes a task bar shows (the larger ones of the menu and the switcher
// come from the icon theme, by the menu entry), found from the program's own place as the start-up
// files are: beside it in the build tree, under share/ once installed; else the icon theme's.
static QIcon ProgramIcon() {
  QString dir = QCoreApplication::applicationDirPath();
  for (const QString& root : {dir + "/icons/hicolor", dir + "/../share/icons/hicolor"}) {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
      QImage image = ReadIconFile(QStringLiteral("%1/%2x%2/apps/" DOTTARIO_APP_ID ".png").arg(root).arg(size));
      if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    if (!icon.isNull()) return icon;
  }
  return QIcon::fromTheme(QStringLiteral(DOTTARIO_APP_ID));
}

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer in the sanitizer builds: libdbus, which Qt loads for the desktop's services, keeps
// its connection and type data until dbus_shutdown(), which by design only a program that owns the
// library calls (Qt does not); those blocks are the library's own and not the editor's, so they
// alone are not reported. Every other block must be freed by the program's end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// The suppression's own count is not worth a line on standard error at every end.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
  const char* file = nullptr;
  bool options = true;  // until "--"
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (options && strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && strcmp(arg, "--help") == 0) {
      return Printed(Usage().c_str());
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
