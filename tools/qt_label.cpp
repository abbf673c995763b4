// The resident floor of a Qt 6 Widgets program on this system: one label in a window of the
// editor's client size, nothing else. scripts/measure-startup measures it beside the editor, so
// that what the editor holds above any Qt program is a difference in the same run.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel label(QStringLiteral("Hello"));
  label.resize(632, 453);
  label.show();
  return application.exec();
}
