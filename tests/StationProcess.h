#pragma once

// A real Kalvo station in a child process (the kalvohost helper), driven line
// by line: its window, load, issue and station lock are Kalvo's own, its
// clock stands where the test puts it.

#include <QDateTime>
#include <QMap>
#include <QProcess>
#include <QString>

class StationProcess {
public:
    // The regional setting (LANG) of the account that starts it; without
    // one, the test's own environment.
    void setRegionalSetting(const QString& locale) { m_locale = locale; }
    // A variable of its environment besides (KALVOHOST_WAIT_MS, say).
    void setEnvironment(const QString& name, const QString& value) { m_extra.insert(name, value); }

    // Starts a station on the folder with its clock at `clock` (an invalid
    // one: the real clock); true once it is ready, false where it refused to
    // start (another Kalvo holds the folder) or did not answer. With
    // `anotherComputer` it stands for a PC that does not see this one's
    // station lock; `prefix` runs it through another program (setpriv).
    bool start(const QString& windir, const QDateTime& clock, bool anotherComputer = false,
               const QStringList& prefix = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("Windir"), windir);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A local disk that a busy machine keeps waiting is no folder out of
        // reach; a test of one sets KALVOHOST_SILENCE_MS empty (the program's own).
        environment.insert(QStringLiteral("KALVOHOST_SILENCE_MS"), QStringLiteral("600000"));
        if (clock.isValid())
            environment.insert(QStringLiteral("KALVOHOST_CLOCK"), clock.toString(Qt::ISODate));
        for (auto extra = m_extra.cbegin(); extra != m_extra.cend(); ++extra)
            environment.insert(extra.key(), extra.value());
        if (!m_locale.isEmpty()) {
            for (const char* name : {"LC_ALL", "LC_TIME", "LC_CTYPE", "LANGUAGE"})
                environment.remove(QString::fromLatin1(name));
            environment.insert(QStringLiteral("LANG"), m_locale);
        }
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments = prefix;
        arguments << QStringLiteral(KALVOHOST_PATH);
        if (anotherComputer)
            arguments << QStringLiteral("--another-computer");
        m_process.start(arguments.takeFirst(), arguments);
        if (!m_process.waitForStarted())
            return false;
        m_last = answer();
        return m_last == "ready";
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    // The next line it says (what a refusal says after "busy", say).
    QByteArray next() { return m_last = answer(); }
    const QByteArray& lastAnswer() const { return m_last; }
    // Reads on to the next line that begins with `start` and returns it,
    // passing over what the program said before (the keys it was sent).
    QByteArray nextStartingWith(const QByteArray& start) {
        do
            next();
        while (!m_last.startsWith(start) && m_last != "no answer");
        return m_last;
    }
    // Sends a command without waiting for its answer.
    void say(const QByteArray& command) {
        m_process.write(command + '\n');
        m_process.waitForBytesWritten();
    }

    // "issued N" or "error <text>".
    QByteArray press() { return ask("press"); }
    // Starts an issue and returns at once, without its answer.
    void startPress() { say("press"); }
    // The number the window shows once no issue is under way: "idle N".
    QByteArray shown() { return ask("idle"); }
    // The clock set as the clock dialog sets it: "loaded N" or "error <text>".
    QByteArray setClock(const QDateTime& moment) {
        return ask("clock " + moment.toString(Qt::ISODate).toLatin1());
    }

    // Any command of the helper, and its answer: the next line that begins
    // with the command's first word (the keys it reports are passed over).
    QByteArray request(const QByteArray& command, const QByteArray& answerStart) {
        say(command);
        return nextStartingWith(answerStart);
    }

    // Moves the clock on, as time passes: no load. "ok".
    QByteArray setTime(const QDateTime& moment) {
        return ask("time " + moment.toString(Qt::ISODate).toLatin1());
    }

    // Ends the program as a closed window does: its input ends.
    void quit() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Ends it as a power cut or a crash does.
    void kill() {
        m_process.kill();
        m_process.waitForFinished();
    }

    ~StationProcess() { kill(); }

private:
    QByteArray ask(const QByteArray& command) {
        m_process.write(command + '\n');
        m_last = answer();
        return m_last;
    }

    QByteArray answer() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return QByteArray("no answer");
        }
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
    QMap<QString, QString> m_extra;
    QByteArray m_last;
    QString m_locale;
};
