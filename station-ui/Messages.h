#pragma once

#include <QString>

#include <functional>

// The programs' message boxes, captioned with the application title
// (QCoreApplication::applicationName). Tests replace the presenter to read
// the texts instead of a modal box blocking.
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
void showWarning(const QString& text);

QString withFullStop(const QString& text);

// A question with "Ja" and "Nein", "Nein" the default (Enter, Escape and the
// close box all say no); whether the answer was yes. No after the windows
// closed.
bool ask(const QString& text);

// The program's main window has closed: no box may open any more (it would
// stand alone for a program the user has closed, and keep it running).
// What would have been shown goes to the diagnostic log instead.
void windowsClosed();
bool afterWindowsClosed();

using Presenter = std::function<void(Kind kind, const QString& title, const QString& text)>;
void setPresenter(Presenter presenter);
// A test's answers to ask() in place of the box; reset by resetPresenter().
using Asker = std::function<bool(const QString& title, const QString& text)>;
void setAsker(Asker asker);
void resetPresenter();

} // namespace Messages
