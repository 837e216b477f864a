#pragma once

// The set-up the Ostrim benches share: a station folder of their own, Ostrim's
// window logged on with the default PIN, and messages printed, not shown.

#include "Logon.h"
#include "MainAuswertung.h"
#include "Messages.h"
#include "ProgramFile.h"
#include "UiFonts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <cstdio>

struct OstrimBench {
    QTemporaryDir dir{QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX")};
    QString iniPath = dir.filePath(QStringLiteral("ticket.ini"));
    QString logPath = dir.filePath(QStringLiteral("data.sys"));

    OstrimBench() {
        std::setlocale(LC_TIME, "de_DE.UTF-8");
        QCoreApplication::setApplicationName(QStringLiteral("Ostrim"));
        InstallFontSubstitutes();
        Messages::setPresenter([](Messages::Kind, const QString&, const QString& text) {
            std::printf("message: %s\n", qPrintable(text));
        });
        qputenv("Windir", QFile::encodeName(dir.path()));
        ProgramFile::setPathForTesting(dir.filePath(QStringLiteral("ostrim")));
    }

    // The evaluation window, logged on and shown; null if it did not show.
    std::unique_ptr<Tfauswertung> window() {
        QTimer::singleShot(0, [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* logon = qobject_cast<Tflogon*>(widget)) {
                    logon->pinfeld->setText(Tfauswertung::DefaultPin());
                    logon->BitBtn1->click();
                }
            }
        });
        auto shown = std::make_unique<Tfauswertung>();
        shown->show();
        if (!QTest::qWaitForWindowExposed(shown.get()))
            return nullptr;
        return shown;
    }
};
