// The modal dialogs' hooks: a message box with its OK button, a two-button question, a text
// window (a read-only text with a close button, the part of each line after a tab in a column of
// its own), and the file dialog (file_dialog.cpp), each over its owner's window (the main window's
// when the owner has none); and the program's version as the entry gave it to the application.
// Once a dialog closes, the main window takes the focus again, since without a window manager the
// focus would stay on the root window.
// Depends on the window layer's core (PlatformMainWindow) and file_dialog.
#include <algorithm>
#include <string>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/qt_internal.h"

namespace {

// After a modal dialog closes, focus goes to the root window when no window manager is there to
// hand it back; give it to the main window.
void ReactivateMainWindow() {
  QWidget* main = WidgetOf(PlatformMainWindow());
  if (!main) return;
  main->raise();
  main->activateWindow();
  main->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget* DialogParent(Window* owner) {
  QWidget* parent = WidgetOf(owner);
  if (!parent) parent = WidgetOf(PlatformMainWindow());
  return parent ? parent->window() : nullptr;
}

}  // namespace

void BackendMessageBox(Window* owner, const std::string& text, const std::string& title) {
  {
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(title), FromUtf8(text), QMessageBox::Ok,
                    DialogParent(owner));
    box.exec();
  }
  ReactivateMainWindow();
}

int BackendQuestion(Window* owner, const std::string& text, const std::string& title,
                    const std::vector<std::string>& labels, int defaultIndex) {
  int last = (int)labels.size() - 1, chosen = last;
  {
    QMessageBox box(QMessageBox::Question, FromUtf8(title), FromUtf8(text), QMessageBox::NoButton,
                    DialogParent(owner));
    // The first answer accepts, the last rejects (Escape and the close button), one between them
    // answers the other way (保存しない beside 保存 and キャンセル).
    std::vector<QPushButton*> buttons;
    for (int i = 0; i <= last; i++) {
      QMessageBox::ButtonRole role = i == 0      ? QMessageBox::AcceptRole
                                     : i == last ? QMessageBox::RejectRole
                                                 : QMessageBox::DestructiveRole;
      buttons.push_back(box.addButton(FromUtf8(labels[i]), role));
    }
    box.setDefaultButton(buttons[defaultIndex >= 0 && defaultIndex <= last ? defaultIndex : 0]);
    box.setEscapeButton(buttons[last]);
    box.exec();
    for (int i = 0; i <= last; i++)
      if (box.clickedButton() == buttons[i]) chosen = i;
  }
  ReactivateMainWindow();
  return chosen;
}

void BackendTextWindow(Window* owner, const std::string& title, const std::string& text) {
  {
    QDialog dialog(DialogParent(owner));
    dialog.setWindowTitle(FromUtf8(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(&dialog);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    QString all = FromUtf8(text);
    if (all.endsWith(QLatin1Char('\n'))) all.chop(1);
    view->setPlainText(all);
    // What follows a tab starts in one column, past the widest part before a tab; the window is
    // as wide as the widest line and as tall as the text, up to 40 lines.
    QFontMetrics metrics(view->font());
    int column = 0, widest = 0;
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (const QString& line : lines)
      column = std::max(column, metrics.horizontalAdvance(line.section(QLatin1Char('\t'), 0, 0)));
    column += 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    view->setTabStopDistance(column);
    for (const QString& line : lines)
      widest = std::max(widest, column + metrics.horizontalAdvance(line.section(QLatin1Char('\t'), 1)));
    int frame = 2 * (view->frameWidth() + (int)view->document()->documentMargin()) + 24;
    view->setMinimumSize(widest + frame, metrics.lineSpacing() * std::min((int)lines.size(), 40) + frame);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
  }
  ReactivateMainWindow();
}

std::string BackendProgramVersion() { return QCoreApplication::applicationVersion().toStdString(); }

BOOL BackendFileDialog(OPENFILENAME* ofn, bool save) {
  BOOL result = RunFileDialog(ofn, save, DialogParent(ofn->hwndOwner));
  ReactivateMainWindow();
  return result;
}
