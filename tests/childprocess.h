#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Runs the store tool in a child process and returns its output and exit code.
struct ChildResult {
    int exitCode = -1;
    QString output;
};

inline ChildResult runStoreTool(const QStringList& arguments, const QStringList& prefix = {}) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList all = prefix;
    all << QStringLiteral(STORETOOL_PATH) << arguments;
    process.start(all.takeFirst(), all);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll()).trimmed()};
}

// The prefix that runs a child as root without the rights to ignore file modes.
inline QStringList withoutFileRights() {
    return {QStandardPaths::findExecutable(QStringLiteral("setpriv")),
            QStringLiteral("--inh-caps=-dac_override,-dac_read_search"),
            QStringLiteral("--bounding-set=-dac_override,-dac_read_search")};
}

// A tiny tmpfs for "disk full"; unmounted by the destructor.
class TinyTmpfs {
public:
    explicit TinyTmpfs(const QString& mountPoint)
        : m_mountPoint(mountPoint) {
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                       QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint}) == 0;
    }
    ~TinyTmpfs() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_mountPoint});
    }
    bool mounted() const { return m_mounted; }

    // Fills the file system with one file, up to `left` bytes of free space.
    void fillLeaving(qint64 left) const {
        struct statvfs info {};
        if (::statvfs(QFile::encodeName(m_mountPoint).constData(), &info) != 0)
            return;
        const qint64 free = qint64(info.f_bavail) * qint64(info.f_frsize);
        const QByteArray path = QFile::encodeName(m_mountPoint + QStringLiteral("/filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'x');
        for (qint64 written = 0; written + 4096 <= free - left;) {
            if (::write(fd, block.constData(), size_t(block.size())) <= 0)
                break;
            written += 4096;
        }
        ::close(fd);
    }

    // Fills the rest of the file system with one file.
    void fill() const {
        const QByteArray path = QFile::encodeName(m_mountPoint + QStringLiteral("/filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
    }

private:
    QString m_mountPoint;
    bool m_mounted = false;
};
