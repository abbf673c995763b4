// A test-only drag source: drag_source <file or file URL> shows a small window titled "drag_source"; a mouse
// press in it starts a drag carrying the file's URL, the way a file manager offers a file. The
// program ends once the target has finished with the drop: status 0 when the drop was taken, 1
// when it was refused.
#include <cstdio>

#include <QApplication>
#include <QDrag>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

// Where the window stands on the screen, away from the editor's window at the top left.
const int windowX = 1000;
const int windowY = 600;
const int windowWidth = 120;
const int windowHeight = 60;
// How long the drop's target may take to fetch the data.
const int finishTimeoutMs = 10000;

class SourceWidget : public QWidget {
 public:
  explicit SourceWidget(const QUrl& url) : url(url) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x40, 0x80, 0xC0));
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || started) return;
    started = true;
    auto* data = new QMimeData;
    data->setUrls({url});
    // Allocated on the heap: the drag lives on after exec() while Qt finishes the hand-over.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    std::printf("%s\n", action == Qt::IgnoreAction ? "refused" : "dropped");
    std::fflush(stdout);
    int status = action == Qt::IgnoreAction ? 1 : 0;
    // The target fetches the URL from us after the drop; Qt deletes the drag once the target
    // says it has finished. Stay until then, or give up after a while.
    if (!drag) {
      QTimer::singleShot(0, [status] { QCoreApplication::exit(status); });
      return;
    }
    QObject::connect(drag, &QObject::destroyed, [status] { QCoreApplication::exit(status); });
    QTimer::singleShot(finishTimeoutMs, [status] { QCoreApplication::exit(status); });
  }

 private:
  QUrl url;
  bool started = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: drag_source <file>\n");
    return 2;
  }
  // The URL is made from the name's bytes, percent-encoded one by one, as a file manager offers
  // a name in any encoding. An argument that is already a file URL is offered as it stands.
  QByteArray path = argv[1];
  if (!path.startsWith("file://") && !path.startsWith('/'))
    path = QFile::encodeName(QDir::currentPath()) + "/" + path;
  QUrl url = path.startsWith("file://") ? QUrl::fromEncoded(path) : QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
  SourceWidget window(url);
  window.setWindowTitle(QStringLiteral("drag_source"));
  window.setGeometry(windowX, windowY, windowWidth, windowHeight);
  window.show();
  return app.exec();
}
