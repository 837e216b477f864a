#pragma once

#include "Logon.h"
#include "MainAuswertung.h"
#include "PrintGate.h"
#include "StationFixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Finds the open modal dialog of type T and hands it to `answer` as soon as
// the event loop of the dialog runs.
template <typename T> void answerDialog(std::function<void(T&)> answer) {
    QTimer::singleShot(0, [answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible()) {
                answer(*dialog);
                // A failed check left the answer early: never leave the test hanging.
                if (dialog->isVisible())
                    dialog->reject();
                return;
            }
        }
        qWarning("no open dialog to answer");
    });
}

// Waits until the text area shows what it was last asked for (both are read
// on workers): the listing of the period in the date fields, or the raw log.
// False where it did not come within a minute.
inline bool waitForText(Tfauswertung& window) {
    return QTest::qWaitFor([&window] { return !window.reading(); }, 60000);
}

// Starts Ostrim's window and answers its logon with `answer` once the PIN it
// expects has been read (as a person types once the dialog no longer says
// that it reads). A confirmed logon shows the window: waited for until its
// first listing is shown.
inline std::unique_ptr<Tfauswertung> startOstrim(std::function<void(Tflogon&)> answer) {
    QCoreApplication::setApplicationName(QStringLiteral("Ostrim"));
    auto window = std::make_unique<Tfauswertung>();
    const QPointer<Tflogon> logon = window->logon();
    if (!logon || !logon->isVisible()) {
        qWarning("no logon open");
        return window;
    }
    if (!QTest::qWaitFor([&logon] { return !logon || !logon->reading(); }, 60000))
        qWarning("the PIN was not read");
    if (logon) {
        answer(*logon);
        // A failed check left the answer early: never leave the test hanging.
        if (logon && logon->isVisible())
            logon->reject();
    }
    if (!window->endRequested() && !waitForText(*window))
        qWarning("no first listing");
    return window;
}

inline std::function<void(Tflogon&)> typePin(const QString& pin) {
    return [pin](Tflogon& logon) {
        logon.pinfeld->setText(pin);
        logon.BitBtn1->click();
        if (logon.isVisible())
            logon.reject(); // refused: give up so the test goes on
    };
}

// The widgets that the Tab key visits from `start` on, in order.
inline QList<QWidget*> tabChain(QWidget* start) {
    QList<QWidget*> chain;
    QWidget* current = start;
    do {
        const bool insideSpinBox = qobject_cast<QAbstractSpinBox*>(current->parentWidget()) != nullptr;
        if ((current->focusPolicy() & Qt::TabFocus) && current->isVisibleTo(start->window()) &&
            current->window() == start->window() && !insideSpinBox && !chain.contains(current))
            chain.append(current);
        current = current->nextInFocusChain();
    } while (current && current != start);
    return chain;
}

// Clicks a button that prints and waits until the print request has been
// answered (it runs on a worker) and its outcome shown.
inline bool clickAndWaitForPrint(Tfauswertung& window, QAbstractButton* button) {
    QSignalSpy ended(window.printGate(), &TPrintGate::printEnded);
    QTest::mouseClick(button, Qt::LeftButton);
    return !ended.isEmpty() || ended.wait(120000);
}
