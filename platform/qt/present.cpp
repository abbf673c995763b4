// Presenting the main window's framebuffer: the widget's paint copies the parts of the
// framebuffer it covers (white beyond it), and a paint of the window repaints only what changed,
// in groups of nearby rectangles, at once. A text's glyphs come from an image of its whole line
// in IPAGothic 14 px, black on white, kept for the few texts the status line shows again and
// again (up to 32 lines). Above a device pixel ratio of 1 the texts still shown (up to 64) are
// drawn again at full resolution over their scaled pixels. The first paint ends the start-up: the
// X window's own background goes, the font files' pages are let go of and the freed heap goes
// back to the system. Taking or losing the keyboard focus repaints nothing.
// Depends on the window layer's core (framebuffer, PlatformTakeChanges, the text metrics), on
// x11_background and on font_pages.
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <QBackingStore>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWindow>

#include "platform/core.h"
#include "platform/qt/font_pages.h"
#include "platform/qt/qt_internal.h"
#include "platform/qt/x11_background.h"

namespace {

const int glyphPixelSize = 14;

const size_t textRunLimit = 64;

QFont* GlyphFont() {
  // Kept for the whole run and never destroyed: a QFont must not outlive the application object.
  static QFont* font = [] {
    auto* f = new QFont(QStringLiteral("IPAGothic"));
    f->setPixelSize(glyphPixelSize);
    f->setStyleStrategy(QFont::NoAntialias);
    return f;
  }();
  return font;
}

std::vector<uint32_t> BoxPixels(const Window* w, const QRect& box) {
  std::vector<uint32_t> out;
  out.reserve((size_t)box.width() * box.height());
  for (int row = box.top(); row <= box.bottom(); row++) {
    const uint32_t* p = w->framebuffer.data() + (size_t)row * w->fbWidth;
    out.insert(out.end(), p + box.left(), p + box.right() + 1);
  }
  return out;
}

// When the first whole window has been drawn, with the glyphs of every control: the start-up
// background is taken away, and the font file's pages read for the glyphs are let go of (see
// AdviseFontFilesRandom).
void AfterFirstPaint(QWidget* main) {
  QPointer<QWidget> shown(main);
  QTimer::singleShot(0, [shown] {
    if (void* display = X11Display(); display && shown)
      X11ClearWindowBackground(display, (unsigned long)shown->window()->winId());
    AdviseFontFilesRandom();
    // What the start-up allocated and has freed again (font and image loading, the first
    // layouts) goes back to the system instead of staying in the heap.
    malloc_trim(0);
  });
}

}  // namespace

// The window's white background is painted by the X server the moment the window is mapped,
// so the first pixels show before the first paint has gone through Qt. Only for that: once the
// program has painted, the window has no background of its own again (see AfterFirstPaint).
// main is the top-level widget (the frame of a window with a menu bar).
void ShowBackgroundOnMap(QWidget* main) {
  if (void* display = X11Display()) X11SetWindowBackground(display, (unsigned long)main->winId(), 0xFFFFFF);
}

// ---- the main window's paint -------------------------------------------------------------------

void MainWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QRect shown(0, 0, record->fbWidth, record->fbHeight);
  if (!record->framebuffer.empty()) {
    QImage image(reinterpret_cast<const uchar*>(record->framebuffer.data()), record->fbWidth,
                 record->fbHeight, record->fbWidth * 4, QImage::Format_RGB32);
    for (const QRect& r : event->region().intersected(shown)) painter.drawImage(r.topLeft(), image, r);
  }
  // Whatever lies beyond the framebuffer (a window larger than its cap, or a moment while
  // resizing) is background.
  for (const QRect& r : event->region().subtracted(QRegion(shown))) painter.fillRect(r, Qt::white);
  if (!firstPaintDone) {
    firstPaintDone = true;
    AfterFirstPaint(this);
  }
  PresentTextsSharp(painter, event->rect());
}

// The client area shows no mark of the keyboard focus, so taking or losing it repaints nothing
// (Qt's own handlers repaint the whole widget, and that whole-area flush is copied by Qt into a
// buffer it keeps for the run).
void MainWidget::focusInEvent(QFocusEvent*) {}
void MainWidget::focusOutEvent(QFocusEvent*) {}

void MainWidget::NoteText(const QRect& box, const QPoint& origin, const QString& text, std::vector<uint32_t> pixels) {
  texts.erase(std::remove_if(texts.begin(), texts.end(),
                             [&](const TextRun& t) { return t.box.intersects(box); }),
              texts.end());
  if (texts.size() >= textRunLimit) texts.erase(texts.begin());
  texts.push_back({box, origin, text, std::move(pixels)});
}

// At a device pixel ratio above 1 the texts still shown are drawn again over their scaled
// pixels at full resolution, in the same font, black on the same white box.
void MainWidget::PresentTextsSharp(QPainter& painter, const QRect& area) {
  if (devicePixelRatioF() <= 1.0 || texts.empty()) return;
  QRect frame(0, 0, record->fbWidth, record->fbHeight);
  painter.setFont(*GlyphFont());
  painter.setPen(Qt::black);
  static const int ascent = QFontMetrics(*GlyphFont()).ascent();
  for (size_t i = 0; i < texts.size();) {
    const TextRun& t = texts[i];
    if (!frame.contains(t.box) || BoxPixels(record, t.box) != t.pixels) {
      texts.erase(texts.begin() + (std::ptrdiff_t)i);
      continue;
    }
    if (t.box.intersects(area)) {
      painter.save();
      painter.setClipRect(t.box);
      painter.fillRect(t.box, Qt::white);
      painter.drawText(t.origin.x(), t.origin.y() + ascent, t.text);
      painter.restore();
    }
    i++;
  }
}

// ---- the hooks ---------------------------------------------------------------------------------

namespace {

// How much a group of changed rectangles may cover beyond them: the display is sent a group's
// bounding rectangle, so rectangles far apart (the pen's spot in the magnifier and in the sheet
// view) go in groups of their own.
const int groupSlack = 1024;

int Area(const QRect& r) { return r.width() * r.height(); }

// The changed rectangles of a paint in groups that lie close together: each rectangle joins the
// first group it adds little to, in one pass (a paint that changes many scattered blocks, a
// palette edit, gives hundreds of rectangles).
std::vector<QRegion> ChangeGroups(const std::vector<RECT>& changes) {
  std::vector<QRegion> groups;
  std::vector<QRect> bounds;
  for (const RECT& c : changes) {
    QRect r(c.left, c.top, c.right - c.left, c.bottom - c.top);
    size_t g = 0;
    while (g < groups.size() && Area(bounds[g].united(r)) > Area(bounds[g]) + Area(r) + groupSlack) g++;
    if (g == groups.size()) {
      groups.emplace_back(r);
      bounds.push_back(r);
    } else {
      groups[g] += r;
      bounds[g] = bounds[g].united(r);
    }
  }
  // Groups whose bounding rectangles overlap go as one, so that no pixel is sent twice (a scroll
  // changes blocks all over the map view, which one pass puts in groups that cross).
  for (size_t i = 0; i < groups.size(); i++)
    for (size_t j = i + 1; j < groups.size(); j++) {
      if (!bounds[i].intersects(bounds[j])) continue;
      groups[i] += groups[j];
      bounds[i] = bounds[i].united(bounds[j]);
      groups.erase(groups.begin() + (long)j);
      bounds.erase(bounds.begin() + (long)j);
      j = i;  // the larger group may now meet one it did not
    }
  return groups;
}

}  // namespace

namespace {

// The window's backing store, when a group of changes can go into it straight from the
// framebuffer: the window is shown at a device pixel ratio of 1 (the store holds the
// framebuffer's own pixels) and the store is the window's image, of 32-bit pixels, at the
// window's size.
QImage* DirectStoreImage(QWidget* widget) {
  QWidget* window = widget->window();
  QBackingStore* store = window->backingStore();
  if (!store || !window->windowHandle() || !window->windowHandle()->isExposed()) return nullptr;
  if (widget->devicePixelRatioF() != 1.0 || store->size() != window->size()) return nullptr;
  QPaintDevice* device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
      image->size() != window->size())
    return nullptr;
  return image;
}

// Whether a group lies clear of every child control shown: then nothing but the framebuffer is
// painted there, and the group can skip Qt's paint of the widget tree.
bool ClearOfControls(QWidget* widget, const QRect& bounds) {
  for (QObject* child : widget->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control && control->isVisible() && control->geometry().intersects(bounds)) return false;
  }
  return true;
}

// Once the widget has been painted whole, the group's pixels copied from the framebuffer into the
// window's backing store, and that part of the store sent to the display: what a repaint of the group does (the widget's paint copies
// the same pixels), without walking the widget tree for the few pixels of a pen step.
bool PresentStraight(MainWidget* widget, const Window* w, const QRegion& group) {
  if (!widget->firstPaintDone || !widget->isVisible() || !widget->updatesEnabled()) return false;
  QImage* image = DirectStoreImage(widget);
  if (!image) return false;
  QRect frame(0, 0, w->fbWidth, w->fbHeight);
  if (!frame.contains(group.boundingRect()) || !ClearOfControls(widget, group.boundingRect())) return false;
  QWidget* window = widget->window();
  const QPoint at = widget->mapTo(window, QPoint(0, 0));
  QRegion inWindow = group.translated(at);
  QBackingStore* store = window->backingStore();
  store->beginPaint(inWindow);
  // beginPaint may make the store anew: its image is looked at again.
  image = DirectStoreImage(widget);
  if (image) {
    // As the widget's paint draws them: an opaque image of the window's own format keeps the
    // framebuffer's words, one with alpha gets them opaque.
    const uint32_t opaque = image->format() == QImage::Format_RGB32 ? 0 : 0xFF000000u;
    for (const QRect& r : group)
      for (int row = r.top(); row <= r.bottom(); row++) {
        auto* to = reinterpret_cast<uint32_t*>(image->scanLine(row + at.y())) + r.left() + at.x();
        const uint32_t* from = w->framebuffer.data() + (size_t)row * w->fbWidth + r.left();
        for (int i = 0; i < r.width(); i++) to[i] = from[i] | opaque;
      }
  }
  store->endPaint();
  if (!image) return false;
  store->flush(inWindow, window->windowHandle());
  return true;
}

}  // namespace

void BackendPresent(Window* w) {
  QWidget* widget = WidgetOf(w);
  std::vector<RECT> changes = PlatformTakeChanges(w);
  if (!widget || changes.empty()) return;
  // Only what changed is pushed to the display, at once (the pen's pixel reaches the screen
  // without a loop turn): straight from the framebuffer where no child control lies, else as a
  // repaint of the group, which paints the controls under it too.
  auto* main = w->kind == kindMain ? static_cast<MainWidget*>(widget) : nullptr;
  for (const QRegion& group : ChangeGroups(changes))
    if (!main || !PresentStraight(main, w, group)) widget->repaint(group);
}

namespace {

// The glyphs of one text line, black on white in the text's box, drawn once and kept: the status
// line shows the same few texts again and again. Up to linesKept lines (about 17 KiB each at
// most); then it starts afresh.
const size_t linesKept = 32;

// How far a glyph may reach beyond its cell on either side.
const int glyphMargin = 7;

// The glyph of one character, black on white, in its cell of 7 or 14 pixels with glyphMargin
// on either side: drawn once, kept for the run (the status lines use few characters).
const QImage& CharacterGlyph(char32_t c) {
  static std::unordered_map<char32_t, QImage>* glyphs = new std::unordered_map<char32_t, QImage>;
  auto it = glyphs->find(c);
  if (it != glyphs->end()) return it->second;
  QString one = QString::fromUcs4(&c, 1);
  return glyphs->emplace(c, DrawnGlyphLine(one, TextPixelWidth(one.toStdString()) + 2 * glyphMargin, glyphMargin))
      .first->second;
}

const QImage& GlyphLine(const std::string& text, int width) {
  static std::unordered_map<std::string, QImage>* lines = new std::unordered_map<std::string, QImage>;
  auto it = lines->find(text);
  if (it != lines->end()) return it->second;
  if (lines->size() >= linesKept) lines->clear();
  return lines->emplace(text, ComposedGlyphLine(text, width)).first->second;
}

}  // namespace

QImage DrawnGlyphLine(const QString& text, int width, int x) {
  QFont* font = GlyphFont();
  static const int ascent = QFontMetrics(*font).ascent();
  QImage image(width, textLineHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(*font);
    painter.setPen(Qt::black);
    painter.drawText(x, ascent, text);
  }
  // QPainter sets the top byte of what it touches; the framebuffer holds 0x00RRGGBB.
  for (int row = 0; row < textLineHeight; row++) {
    auto* p = reinterpret_cast<uint32_t*>(image.scanLine(row));
    for (int col = 0; col < width; col++) p[col] &= 0x00FFFFFF;
  }
  // A copy of the pixels alone: the painted image keeps its paint engine (several KiB) for as long
  // as it lives, and the glyphs are kept for the run.
  return image.copy();
}

// The glyphs are drawn without smoothing, each pixel black or white, and a line of them is each
// character's glyph at its place, the darker pixel where two meet: what drawing the whole line
// gives (the font is of fixed width, without kerning), without a shaping run for a new text.
QImage ComposedGlyphLine(const std::string& text, int width) {
  QImage image(width, textLineHeight, QImage::Format_RGB32);
  image.fill(0xFFFFFF);
  int x = 0;
  for (char32_t c : FromUtf8(text).toStdU32String()) {
    const QImage& g = CharacterGlyph(c);
    for (int row = 0; row < textLineHeight; row++) {
      auto* out = reinterpret_cast<uint32_t*>(image.scanLine(row));
      auto* in = reinterpret_cast<const uint32_t*>(g.constScanLine(row));
      for (int col = 0; col < g.width(); col++) {
        int at = x - glyphMargin + col;
        if (at >= 0 && at < width) out[at] = std::min(out[at], in[col]);
      }
    }
    x += g.width() - 2 * glyphMargin;
  }
  return image;
}

void BackendDrawGlyphs(Window* w, int x, int y, const std::string& text, uint32_t* box) {
  int width = TextPixelWidth(text);
  if (text.empty() || width <= 0) return;
  const QImage& line = GlyphLine(text, width);
  for (int row = 0; row < textLineHeight; row++)
    memcpy(box + (size_t)row * width, line.constScanLine(row), 4 * (size_t)width);
  // Kept for drawing again only where the window is shown above ratio 1, with the pixels the
  // core copies into the part of the box inside the framebuffer.
  auto* main = w->kind == kindMain ? static_cast<MainWidget*>(w->native) : nullptr;
  QRect shown = QRect(x, y, width, textLineHeight).intersected(QRect(0, 0, w->fbWidth, w->fbHeight));
  if (!main || main->devicePixelRatioF() <= 1.0 || shown.isEmpty()) return;
  std::vector<uint32_t> pixels;
  for (int row = shown.top(); row <= shown.bottom(); row++) {
    const uint32_t* p = box + (size_t)(row - y) * width + (shown.left() - x);
    pixels.insert(pixels.end(), p, p + shown.width());
  }
  main->NoteText(shown, QPoint(x, y), FromUtf8(text), std::move(pixels));
}
