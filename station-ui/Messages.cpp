#include "Messages.h"

#include "Diagnostics.h"
#include "WindowLook.h"

#include <QApplication>
#include <QMessageBox>

namespace {
Messages::Presenter& presenter() {
    static Messages::Presenter current;
    return current;
}

bool closed = false;

void present(Messages::Kind kind, const QString& text) {
    const QString title = QCoreApplication::applicationName();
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
    // Not over the program's window, where it would hide what the message is about.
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
    box.exec();
}
} // namespace

QString Messages::withFullStop(const QString& text) {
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

void Messages::windowsClosed() {
    closed = true;
}

bool Messages::afterWindowsClosed() {
    return closed;
}

void Messages::setPresenter(Presenter newPresenter) {
    presenter() = std::move(newPresenter);
}

void Messages::resetPresenter() {
    presenter() = nullptr;
    closed = false;
}
