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

    // The evaluation window, logged on and shown with its first listing;
    // null if it did not show.
    std::unique_ptr<Tfauswertung> window() {
        auto shown = std::make_unique<Tfauswertung>();
        if (Tflogon* logon = shown->logon()) {
            logon->pinfeld->setText(Tfauswertung::DefaultPin());
            logon->BitBtn1->click(); // answered once the PIN is read
        }
        if (!QTest::qWaitFor([&] { return shown->isVisible() || shown->endRequested(); }, 60000) ||
            !shown->isVisible() || !QTest::qWaitForWindowExposed(shown.get()) ||
            !QTest::qWaitFor([&] { return !shown->reading(); }, 60000))
            return nullptr;
        return shown;
    }
};
