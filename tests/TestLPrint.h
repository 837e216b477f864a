#pragma once

// LPrint, Debian's printer application for label printers, run for one test:
// its own server in a temporary folder (state, spool, log, socket), on a
// free loopback port, as the account nobody, so that nothing of the
// machine's (/etc/lprint.conf, a running lprint) is used or changed. Its
// printers write what they would send to the printer (ZPL) into files in
// the folder; the test CUPS server reaches them as driverless queues
// (lpadmin -m everywhere), as CUPS sets up an IPP Everywhere printer.

#include "TestCups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

class TestLPrint {
public:
    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("lprint")).isEmpty(); }

    TestLPrint() {
        m_dir.setAutoRemove(true);
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
        for (const char* part : {"home", "spool", "labels"}) {
            const QString path = m_dir.filePath(QString::fromLatin1(part));
            QDir().mkpath(path);
            run(QStringLiteral("chown"), {QStringLiteral("nobody:nogroup"), path});
        }
    }

    ~TestLPrint() { stop(); }
    TestLPrint(const TestLPrint&) = delete;
    TestLPrint& operator=(const TestLPrint&) = delete;

    // Starts the server; false (with the reason in `why`) where it does not come up.
    bool start(QString* why) {
        {
            QTcpServer probe; // a port nobody listens on now
            if (!probe.listen(QHostAddress::LocalHost)) {
                *why = QStringLiteral("no free loopback port");
                return false;
            }
            m_port = probe.serverPort();
        }
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.out")));
        m_server.start(
            QStringLiteral("setpriv"),
            asNobody({QStringLiteral("lprint"), QStringLiteral("server"), QStringLiteral("-o"),
                      QStringLiteral("log-file=%1").arg(logPath()), QStringLiteral("-o"),
                      QStringLiteral("log-level=info"), QStringLiteral("-o"),
                      QStringLiteral("server-port=%1").arg(m_port), QStringLiteral("-o"),
                      QStringLiteral("listen-hostname=localhost"), QStringLiteral("-o"),
                      QStringLiteral("spool-directory=%1").arg(m_dir.filePath(QStringLiteral("spool"))),
                      QStringLiteral("-o"), QStringLiteral("server-options=no-web-interface,no-tls")}));
        if (!m_server.waitForStarted(30000)) {
            *why = QStringLiteral("lprint server did not start: %1").arg(m_server.errorString());
            return false;
        }
        // Up once its local socket is there (the commands below talk through it).
        QElapsedTimer timer;
        timer.start();
        const QString socket = m_dir.filePath(QStringLiteral("home/lprint65534.sock"));
        while (!QFile::exists(socket)) {
            if (m_server.state() != QProcess::Running || timer.elapsed() > 60000) {
                *why = QStringLiteral("lprint server gave no socket: %1").arg(serverOutput());
                return false;
            }
            QThread::msleep(20);
        }
        return true;
    }

    // A Zebra ZPL printer with 203 dpi and a 4 inch head whose "device" is a
    // folder of files (one per job name), the labels loaded given by their
    // PWG name (media-ready), and the driverless CUPS queue of the same name.
    bool addZebra(const QString& name, const QString& mediaReady, QString* why) {
        const QString labels = labelFolder(name);
        QDir().mkpath(labels);
        run(QStringLiteral("chown"), {QStringLiteral("nobody:nogroup"), labels});
        bool ok = false;
        QString said = lprint({QStringLiteral("add"), QStringLiteral("-d"), name, QStringLiteral("-m"),
                               QStringLiteral("zpl_4inch-203dpi-dt"), QStringLiteral("-v"),
                               QStringLiteral("file://") + labels},
                              &ok);
        if (ok)
            said = lprint({QStringLiteral("modify"), QStringLiteral("-d"), name, QStringLiteral("-o"),
                           QStringLiteral("media-ready=") + mediaReady},
                          &ok);
        if (!ok) {
            *why = QStringLiteral("lprint: %1").arg(said);
            return false;
        }
        said = TestCups::run(QStringLiteral("lpadmin"),
                             {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                              printerUri(name), QStringLiteral("-m"), QStringLiteral("everywhere")},
                             &ok);
        if (!ok) {
            *why = QStringLiteral("lpadmin -m everywhere: %1").arg(said);
            return false;
        }
        // CUPS makes the queue's driver from the printer's answers after
        // lpadmin has returned; until then the queue is a raw one.
        QElapsedTimer timer;
        timer.start();
        while (!driverless(name)) {
            if (timer.elapsed() > 60000) {
                *why = QStringLiteral("the queue %1 did not become an IPP Everywhere queue").arg(name);
                return false;
            }
            QThread::msleep(50);
        }
        return true;
    }

    QString printerUri(const QString& name) const {
        return QStringLiteral("ipp://localhost:%1/ipp/print/%2").arg(m_port).arg(name);
    }

    // What the printer was sent for the last job, as LPrint wrote it: the
    // folder device names each job's file after the job ("Untitled" for a
    // job without a name), so a later job of the same name replaces it.
    QByteArray lastJob(const QString& name) const {
        QFile file(labelFolder(name) + QStringLiteral("/Untitled.prn"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // LPrint's own word that it finished `count` jobs (its log).
    int completedJobs() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("] Completed, ")) : 0;
    }

    QString serverOutput() const {
        QFile file(m_dir.filePath(QStringLiteral("server.out")));
        QFile log(logPath());
        return QString::fromLocal8Bit(
            (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()) +
            (log.open(QIODevice::ReadOnly) ? log.readAll().right(4000) : QByteArray()));
    }

    // SIGTERM, which LPrint answers by shutting down (its own "shutdown"
    // command waits for the server's next housekeeping, half a minute).
    void stop() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(30000)) {
            m_server.kill();
            m_server.waitForFinished(30000);
        }
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("home/lprint.log")); }
    QString labelFolder(const QString& name) const {
        return m_dir.filePath(QStringLiteral("labels/") + name);
    }

    // The account nobody with a home and temporary folder in the test's
    // folder: LPrint keeps its state there (~/.lprint.conf), not in /etc.
    QStringList asNobody(const QStringList& command) const {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        return QStringList{QStringLiteral("--reuid=nobody"),
                           QStringLiteral("--regid=nogroup"),
                           QStringLiteral("--clear-groups"),
                           QStringLiteral("env"),
                           QStringLiteral("-i"),
                           QStringLiteral("HOME=") + home,
                           QStringLiteral("TMPDIR=") + home,
                           QStringLiteral("PATH=/usr/bin:/bin")} +
               command;
    }

    QString lprint(const QStringList& arguments, bool* ok) const {
        return run(QStringLiteral("setpriv"), asNobody(QStringList{QStringLiteral("lprint")} + arguments),
                   ok);
    }

    static QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr) {
        return TestCups::run(program, arguments, ok);
    }

    // The queue's driver is CUPS' IPP Everywhere one (its make and model).
    static bool driverless(const QString& name) {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), nullptr);
        if (!dest)
            return false;
        const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
        const bool everywhere = model && QByteArray(model).contains("IPP Everywhere");
        cupsFreeDests(1, dest);
        return everywhere;
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};
