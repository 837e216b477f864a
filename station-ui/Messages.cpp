/*
 * Sends the three kinds of message through one function, present(), which decides between the log,
 * a replacement presenter and a real modal box. Questions take the same course in ask(), with the
 * asker as their replacement. The presenter, the asker and the closed flag are state of the whole
 * process and last until resetPresenter() clears them together. Closing has precedence over both
 * replacements.
 */
#include "Messages.h"

#include "Diagnostics.h"
#include "WindowLook.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// Held inside a function, so it is constructed on first use, whatever the order in which other
// statics are initialised.
Messages::Presenter& presenter() {
    static Messages::Presenter current;
    return current;
}

Messages::Asker& asker() {
    static Messages::Asker current;
    return current;
}

bool closed = false;

// Not over the program's window, where it would hide what the box is about.
void keepClear(QMessageBox& box) {
    // Without an active window, the first visible top-level widget that is no dialog takes its
    // place. If there is none either, KeepClearOf gets null and leaves the box alone.
    const QWidget* window = QApplication::activeWindow();
    if (!window) {
        for (const QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate->isVisible() && !qobject_cast<const QDialog*>(candidate)) {
                window = candidate;
                break;
            }
        }
    }
    KeepClearOf(&box, window);
}

void present(Messages::Kind kind, const QString& text) {
    const QString title = QCoreApplication::applicationName();
    // Tested before the presenter, so a presenter sees nothing either once the windows have
    // closed.
    if (closed) {
        Diagnostics::note(QStringLiteral("nach dem Schließen nicht mehr gezeigt: %1").arg(text));
        return;
    }
    if (presenter()) {
        presenter()(kind, title, text);
        return;
    }
    // Also into the diagnostic log, where a message box leaves no trace.
    Diagnostics::note(QStringLiteral("Meldung: %1").arg(text));
    const QMessageBox::Icon icon = kind == Messages::Kind::Error     ? QMessageBox::Critical
                                   : kind == Messages::Kind::Warning ? QMessageBox::Warning
                                                                     : QMessageBox::NoIcon;
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    keepClear(box);
    box.exec();
}
} // namespace

QString Messages::withFullStop(const QString& text) {
    // The comparison is by character code: "x" gets a full stop, while a text that ends in "." or
    // ")" stays as it is, and so does an empty one, for which back() must not be called.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void Messages::showError(const QString& text) {
    present(Kind::Error, withFullStop(text));
}

void Messages::showPlain(const QString& text) {
    present(Kind::Plain, text);
}

void Messages::showWarning(const QString& text) {
    present(Kind::Warning, text);
}

bool Messages::ask(const QString& text) {
    const QString title = QCoreApplication::applicationName();
    if (closed)
        return false;
    if (asker())
        return asker()(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    keepClear(box);
    // exec() blocks until the box is answered, so the log line can hold the question and its
    // answer together.
    const bool yes = box.exec() == QMessageBox::Yes;
    Diagnostics::note(
        QStringLiteral("Frage: %1 – %2").arg(text, yes ? QStringLiteral("Ja") : QStringLiteral("Nein")));
    return yes;
}

void Messages::setAsker(Asker newAsker) {
    asker() = std::move(newAsker);
}

void Messages::windowsClosed() {
    closed = true;
}

bool Messages::afterWindowsClosed() {
    return closed;
}

void Messages::setPresenter(Presenter newPresenter) {
    presenter() = std::move(newPresenter);
}

// An empty function brings the real boxes back; clearing the flag as well lets the next test start
// with its windows open.
void Messages::resetPresenter() {
    presenter() = nullptr;
    asker() = nullptr;
    closed = false;
}
