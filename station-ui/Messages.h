#pragma once

#include <QString>

#include <functional>

class QWidget;

// The programs' message boxes, captioned with the application title
// (QCoreApplication::applicationName). Tests replace the presenter to read
// the texts instead of a modal box blocking.
//
// Every box gives the keyboard back where it was when it closes: to the
// window and the control that had it before (also where no window manager
// does). A key held down as a box opens never answers it
// (KeepHeldKeysInTheirWindow, KeyRepeat.h): only a press made on the box.
namespace Messages {

enum class Kind {
    Error,   // error icon, one "OK" button
    Plain,   // no icon, one "OK" button
    Warning, // warning icon, one "OK" button: something to know, not a failure
};

// The one place that shows an error: a full stop is added when the text's
// last character sorts after ".".
void showError(const QString& text);
void showPlain(const QString& text);
// A detail (the files a message speaks of, for whoever looks into it later)
// stands under the text, in the box's smaller second paragraph.
void showWarning(const QString& text, const QString& detail = QString());

QString withFullStop(const QString& text);

// A question with "Ja" and "Nein", "Nein" the default (Enter, Escape and the
// close box all say no); whether the answer was yes. No after the windows
// closed.
bool ask(const QString& text);

// While one lives, messages are kept for `window`, which is being made and
// not yet on screen (Kalvo's station window loads its state as it is made):
// once the window shows, they open over it, window-modal, one after the
// other, and the window is on screen, with its number, while the operator
// reads them. A window that never shows says them to the diagnostic log.
class ShownOverWindow {
public:
    explicit ShownOverWindow(QWidget* window);
    ~ShownOverWindow();
    ShownOverWindow(const ShownOverWindow&) = delete;
    ShownOverWindow& operator=(const ShownOverWindow&) = delete;

private:
    QWidget* m_previous;
};

// The program's main window has closed: no box may open any more (it would
// stand alone for a program the user has closed, and keep it running).
// What would have been shown goes to the diagnostic log instead.
void windowsClosed();
bool afterWindowsClosed();

// What a presenter is given as the text: the box's text and, where it has
// one, its detail on a line of its own.
using Presenter = std::function<void(Kind kind, const QString& title, const QString& text)>;
void setPresenter(Presenter presenter);
// A test's answers to ask() in place of the box; reset by resetPresenter().
using Asker = std::function<bool(const QString& title, const QString& text)>;
void setAsker(Asker asker);
void resetPresenter();

} // namespace Messages
