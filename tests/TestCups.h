#pragma once

// The test CUPS server that scripts/test.sh starts: queues with the cups-pdf
// backend, one PDF per job in $GARDEROBE_CUPS_OUT/<queue>.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <cups/cups.h>

namespace TestCups {

inline QString outFolder() {
    return qEnvironmentVariable("GARDEROBE_CUPS_OUT");
}

// The test server's process, for tests that stop it (SIGSTOP) to stand for a
// print service that hangs.
inline qint64 serverPid() {
    QFile file(outFolder() + QStringLiteral("/../cupsd.pid"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

inline bool available() {
    return QFile::exists(qEnvironmentVariable("CUPS_SERVER")) && !outFolder().isEmpty();
}

inline QString skipReason() {
    return QStringLiteral("no test CUPS server: run the tests through scripts/test.sh");
}

inline QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The tools' own words, as the helpers below read them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAll());
}

inline QStringList queues() {
    QStringList names;
    for (const QString& line :
         run(QStringLiteral("lpstat"), {QStringLiteral("-e")}).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            names.append(line.trimmed());
    }
    return names;
}

inline void removeAllQueues() {
    for (const QString& name : queues()) {
        run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
        QFile::remove(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(name));
    }
}

// cups-pdf's own PPD with a border of `borderPt` points on every side of every
// paper (its ImageableArea), as an office printer has: written to `path`.
inline bool writeBorderedPpd(const QString& path, int borderPt) {
    QFile source(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"));
    QFile target(path);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QRegularExpression area(
        QStringLiteral("^(\\*ImageableArea [^:]+: )\"(\\S+) (\\S+) (\\S+) (\\S+)\"$"));
    for (const QByteArray& line : source.readAll().split('\n')) {
        const QRegularExpressionMatch match = area.match(QString::fromLatin1(line));
        if (!match.hasMatch()) {
            target.write(line + '\n');
            continue;
        }
        const double width = match.captured(4).toDouble();
        const double length = match.captured(5).toDouble();
        target.write(QStringLiteral("%1\"%2 %2 %3 %4\"\n")
                         .arg(match.captured(1))
                         .arg(borderPt)
                         .arg(width - borderPt)
                         .arg(length - borderPt)
                         .toLatin1());
    }
    return true;
}

inline bool addQueue(const QString& name,
                     const QString& ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")) {
    const QString out = outFolder() + QLatin1Char('/') + name;
    QDir().mkpath(out);
    QFile config(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(name));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write(QStringLiteral("Out %1\nLabel 2\n").arg(out).toLocal8Bit());
    config.close();
    bool ok = false;
    // pdftocairo keeps the text of the page searchable in the PDF that cups-pdf writes.
    run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
         QStringLiteral("cups-pdf:/") + name, QStringLiteral("-P"), ppd, QStringLiteral("-o"),
         QStringLiteral("pdftops-renderer-default=pdftocairo")},
        &ok);
    return ok;
}

// A label printer with CUPS' own driver for DYMO printers (its sample
// driver, compiled with ppdc): paper of 1.125 x 3.5 in by default and no
// user-defined sizes. Its jobs go to a printer that takes them all.
inline bool addLabelQueue(const QString& name, const QString& workFolder) {
    bool ok = false;
    run(QStringLiteral("ppdc"),
        {QStringLiteral("-d"), workFolder, QStringLiteral("/usr/share/cups/drv/sample.drv")}, &ok);
    const QString ppd = workFolder + QStringLiteral("/dymo.ppd");
    if (!ok || !QFile::exists(ppd))
        return false;
    run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
         QStringLiteral("garderobe-null:/") + name, QStringLiteral("-P"), ppd},
        &ok);
    return ok;
}

// A receipt printer that has run out of paper: its backend (set up by
// scripts/services.sh) says "media-empty" and fails every job, and the queue
// stops at the first, as CUPS does with such a printer.
inline bool addPaperOutQueue(const QString& name) {
    bool ok = false;
    run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
         QStringLiteral("garderobe-paperout:/") + name, QStringLiteral("-P"),
         QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"), QStringLiteral("-o"),
         QStringLiteral("printer-error-policy=stop-printer")},
        &ok);
    return ok;
}

inline bool stopped(const QString& name) {
    return run(QStringLiteral("lpstat"), {QStringLiteral("-p"), name}).contains(QStringLiteral(" disabled "));
}

// Waits until the server has stopped the queue.
inline bool waitUntilStopped(const QString& name, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!stopped(name)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The jobs that wait in the queue.
inline int pendingJobs(const QString& name) {
    const QString listing = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), name});
    return int(listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// The jobs of the queue that the server has finished.
inline int completedJobs(const QString& name) {
    const QString listing = run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                                           QStringLiteral("-o"), name});
    return int(listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

inline bool setDefault(const QString& name) {
    bool ok = false;
    run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}, &ok);
    return ok;
}

inline QString defaultQueue() {
    const QString answer = run(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    const qsizetype colon = answer.indexOf(QStringLiteral(": "));
    return colon < 0 ? QString() : answer.mid(colon + 2).trimmed();
}

// CUPS has no command to unset the default: the default queue is made anew.
inline void clearDefault() {
    const QString current = defaultQueue();
    if (current.isEmpty())
        return;
    run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), current});
    addQueue(current);
}

inline QStringList jobFiles(const QString& queue) {
    return QDir(outFolder() + QLatin1Char('/') + queue)
        .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

inline int jobIdOfFile(const QString& fileName) {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("job_(\\d+)")).match(fileName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Only the given queues, empty, with the given one as the default.
inline bool prepareQueues(const QStringList& names, const QString& defaultName) {
    removeAllQueues();
    for (const QString& name : names) {
        if (!addQueue(name))
            return false;
        for (const QString& file : jobFiles(name))
            QFile::remove(outFolder() + QLatin1Char('/') + name + QLatin1Char('/') + file);
    }
    return setDefault(defaultName);
}

// The jobs of the queue that the server has not finished (pending,
// held, processing): a PDF of cups-pdf is whole once its job is done.
inline int activeJobs(const QString& queue) {
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

// Waits until the queue's folder holds `count` PDFs and the server has
// finished the queue's jobs, so that the last PDF is written whole.
inline QStringList waitForJobFiles(const QString& queue, int count, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QStringList files = jobFiles(queue);
        if (files.size() >= count && activeJobs(queue) == 0) {
            QStringList full;
            for (const QString& name : files)
                full.append(outFolder() + QLatin1Char('/') + queue + QLatin1Char('/') + name);
            return full;
        }
        QThread::msleep(50);
    }
    return {};
}

// Every job the server knows, by id, with its job-name (IPP Get-Jobs).
inline QMap<int, QString> jobNames() {
    QMap<int, QString> names;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        names.insert(jobs[i].id, QString::fromUtf8(jobs[i].title));
    cupsFreeJobs(count, jobs);
    return names;
}

} // namespace TestCups
