/*
 * Redirects the process-wide hooks of the station code to one object for the length of a test. The
 * constructor sets the environment, program path, clock and message presenter, and the destructor
 * clears them. A second fixture alive at the same time would take over the hooks, and its end
 * would clear them for both.
 */
#pragma once

#include "Clock.h"
#include "Messages.h"
#include "ProgramFile.h"
#include "StationError.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <functional>

// A station on files in a temporary folder: Windir and the program file point
// there, the clock stands where the test puts it, and messages are recorded.
struct StationFixture {
    // Stays the first member, because the paths below are built from it during initialisation.
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("ticket.ini"));
    QString logPath = dir.filePath(QStringLiteral("data.sys"));
    QDateTime now = QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9));
    QList<QPair<Messages::Kind, QString>> messages;
    QStringList titles;

    StationFixture() {
        std::setlocale(LC_TIME, "de_DE.UTF-8");
        QCoreApplication::setApplicationName(QStringLiteral("garderobe"));
        setenv("Windir", QFile::encodeName(dir.path()).constData(), 1);
        ProgramFile::setPathForTesting(dir.filePath(QStringLiteral("kalvo")));
        // Reads `now` at each call, so a test moves the time by assigning to it.
        Clock::setSource([this] { return now; });
        Messages::setPresenter([this](Messages::Kind kind, const QString& title, const QString& text) {
            messages.append({kind, text});
            titles.append(title);
        });
    }

    // The clock and presenter lambdas hold `this`, so they must be gone before the members are.
    ~StationFixture() {
        Clock::resetSource();
        Messages::resetPresenter();
        ProgramFile::setPathForTesting(QString());
        unsetenv("Windir");
    }

    QStringList errors() const {
        QStringList texts;
        for (const auto& message : messages) {
            if (message.first == Messages::Kind::Error)
                texts.append(message.second);
        }
        return texts;
    }

    static QByteArray read(const QString& path) { return fileBytes(path); }
    static void write(const QString& path, const QByteArray& bytes) { writeBytes(path, bytes); }
};
