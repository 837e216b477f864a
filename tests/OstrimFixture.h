#pragma once

#include "Logon.h"
#include "MainAuswertung.h"
#include "PrintGate.h"
#include "StationFixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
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

// Starts Ostrim's window, answering its logon with `answer`.
inline std::unique_ptr<Tfauswertung> startOstrim(std::function<void(Tflogon&)> answer) {
    QCoreApplication::setApplicationName(QStringLiteral("Ostrim"));
    answerDialog<Tflogon>(std::move(answer));
    auto window = std::make_unique<Tfauswertung>();
    if (!window->endRequested())
        window->show();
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
