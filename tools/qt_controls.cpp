// The resident floor of a Qt 6 Widgets window that holds the editor's kinds of control and nothing
// of the editor: a menu bar of six drop-down menus (48 items), 36 push buttons, a slider and a
// plain-text edit with both scroll bars, in the Fusion style and the IPAGothic 12 px font with Qt's
// Japanese texts, in a window of the editor's client size below the bar, with Qt set up as the
// editor sets it (pixels sent through the socket, Qt's own event dispatcher, one painting thread
// in the pool, the font file's pages let go of after the first paint). scripts/measure-startup
// measures it beside the editor and tools/qt_label, so that what the editor's own data and code
// hold shows apart from what its controls cost any Qt program.
#include <stdlib.h>

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/qt/font_pages.h"

int main(int argc, char** argv) {
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  setenv("QT_NO_GLIB", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  QApplication application(argc, argv);
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(12);
  QApplication::setFont(font);
  QTranslator translator;
  if (translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&translator);

  QWidget frame;
  auto* layout = new QVBoxLayout(&frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QMenuBar(&frame);
  const char* titles[] = {"ファイル", "編集", "表示", "パレット", "アニメーション", "ヘルプ"};
  for (const char* title : titles) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(title));
    for (int i = 0; i < 8; i++) menu->addAction(QStringLiteral("項目 %1").arg(i + 1));
  }
  layout->setMenuBar(bar);
  auto* client = new QWidget(&frame);
  client->setFixedSize(632, 453);
  layout->addWidget(client);
  for (int i = 0; i < 36; i++) {
    auto* button = new QPushButton(QString::fromUtf8(i < 20 ? "ボタン" : " "), client);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(10 + 64 * (i % 9), 296 + 40 * (i / 9), 62, 24);
  }
  auto* slider = new QSlider(Qt::Horizontal, client);
  slider->setGeometry(395, 404, 50, 20);
  auto* edit = new QPlainTextEdit(client);
  edit->setGeometry(450, 380, 180, 50);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setPlainText(QStringLiteral("0x03,0x33,0x33,0x33,0x33,0x33,0x33,0x30"));
  frame.show();
  QTimer::singleShot(100, [] { AdviseFontFilesRandom(); });
  return application.exec();
}
