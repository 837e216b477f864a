#pragma once

// A counter's folder on a network mount, as a venue reaches its counters:
// an sshd of the test's own on a loopback port (its own keys and
// configuration in a temporary folder), and the folder mounted with sshfs
// (FUSE). freeze() stops the far side's sftp-server (SIGSTOP): reads on the
// mount then sleep in the kernel, as on a hard NFS mount whose server went
// away; thaw() lets them go on. Everything is ended by process id.

#include "ThrottledRelay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/types.h>

struct SshfsLink {
    // Over a slow link: what the server sends passes at this rate
    // (ThrottledRelay); 0 for the loopback's own speed.
    qint64 bytesPerSecond = 0;
    // The mount asks the server for a file's size at each look, as a
    // network file system that keeps no attributes for long does.
    bool freshAttributes = false;
    // Mounted for writing too (a station's own folder), not read-only.
    bool writable = false;
};

class SshfsMount {
public:
    // Serves `remoteFolder` and mounts it at `mountPoint`.
    SshfsMount(const QString& remoteFolder, const QString& mountPoint, SshfsLink link = SshfsLink())
        : m_mountPoint(mountPoint) {
        for (const char* tool : {"sshd", "sshfs", "ssh-keygen", "fusermount"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                    .isEmpty()) {
                m_problem = QStringLiteral("%1 is missing: scripts/setup.sh --test installs it")
                                .arg(QLatin1String(tool));
                return;
            }
        }
        if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
            m_problem = QStringLiteral("no /dev/fuse here");
            return;
        }
        const QString keys = m_dir.path();
        for (const char* key : {"host_key", "client_key"})
            QProcess::execute(QStringLiteral("ssh-keygen"),
                              {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                               QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                               m_dir.filePath(QLatin1String(key))});
        QFile::copy(m_dir.filePath(QStringLiteral("client_key.pub")),
                    m_dir.filePath(QStringLiteral("authorized_keys")));
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            m_port = probe.serverPort();
        }
        QFile config(m_dir.filePath(QStringLiteral("sshd_config")));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral(
                         "Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                         "AuthorizedKeysFile %4\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                         "UsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\n"
                         "Subsystem sftp /usr/lib/openssh/sftp-server\nLogLevel INFO\n")
                         .arg(m_port)
                         .arg(m_dir.filePath(QStringLiteral("host_key")),
                              m_dir.filePath(QStringLiteral("sshd.pid")),
                              m_dir.filePath(QStringLiteral("authorized_keys")))
                         .toLocal8Bit());
        config.close();
        QDir().mkpath(QStringLiteral("/run/sshd")); // sshd's privilege separation wants it
        m_sshd.setProcessChannelMode(QProcess::MergedChannels);
        m_sshd.start(QStandardPaths::findExecutable(QStringLiteral("sshd"), {QStringLiteral("/usr/sbin")}),
                     {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config.fileName()});
        // It says so once it takes connections.
        QByteArray said;
        while (!said.contains("Server listening")) {
            if (!m_sshd.waitForReadyRead(60000)) {
                m_problem =
                    QStringLiteral("sshd did not start: ") + QString::fromLocal8Bit(said + m_sshd.readAll());
                return;
            }
            said += m_sshd.readAll();
        }
        QDir().mkpath(mountPoint);
        quint16 port = m_port;
        if (link.bytesPerSecond > 0) {
            m_relay = std::make_unique<ThrottledRelay>(m_port, link.bytesPerSecond);
            port = m_relay->port();
        }
        QString options =
            QStringLiteral("IdentityFile=%1,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                           "PasswordAuthentication=no,BatchMode=yes")
                .arg(m_dir.filePath(QStringLiteral("client_key")));
        if (!link.writable)
            options += QStringLiteral(",ro");
        if (link.freshAttributes)
            options += QStringLiteral(",dir_cache=no,attr_timeout=0,entry_timeout=0");
        QProcess sshfs;
        sshfs.setProcessChannelMode(QProcess::MergedChannels);
        // sshfs goes to the background once the folder is mounted.
        sshfs.start(QStringLiteral("sshfs"),
                    {QStringLiteral("-p"), QString::number(port), QStringLiteral("-o"), options,
                     QStringLiteral("root@127.0.0.1:") + remoteFolder, mountPoint});
        if (!sshfs.waitForFinished(60000) || sshfs.exitCode() != 0) {
            m_problem = QStringLiteral("sshfs did not mount: ") + QString::fromLocal8Bit(sshfs.readAll());
            return;
        }
        m_mounted = true;
    }

    ~SshfsMount() {
        thaw();
        if (m_mounted)
            QProcess::execute(QStringLiteral("fusermount"),
                              {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
        m_sshd.terminate();
        m_sshd.waitForFinished(30000);
    }

    bool ready() const { return m_mounted; }
    // What passed the slow link so far, both ways (0 without one).
    qint64 bytesPassed() const { return m_relay ? m_relay->bytesPassed() : 0; }
    QString problem() const { return m_problem; }

    // The far side's sftp-server, the one process that answers the mount.
    qint64 sftpServer() const {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) !=
                QStringLiteral("/usr/lib/openssh/sftp-server"))
                continue;
            // One of our sshd's: its parent's parent is it.
            if (ancestors(pid).contains(m_sshd.processId()))
                return pid;
        }
        return 0;
    }

    bool freeze() {
        m_frozen = sftpServer();
        return m_frozen > 0 && ::kill(pid_t(m_frozen), SIGSTOP) == 0;
    }
    void thaw() {
        if (m_frozen > 0)
            ::kill(pid_t(m_frozen), SIGCONT);
        m_frozen = 0;
    }

private:
    static QList<qint64> ancestors(qint64 pid) {
        QList<qint64> chain;
        for (int depth = 0; depth < 8 && pid > 1; ++depth) {
            QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                break;
            const QByteArray stat = status.readAll();
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            pid = fields.value(1).toLongLong();
            chain.append(pid);
        }
        return chain;
    }

    QTemporaryDir m_dir;
    QString m_mountPoint;
    QProcess m_sshd;
    std::unique_ptr<ThrottledRelay> m_relay;
    quint16 m_port = 0;
    bool m_mounted = false;
    qint64 m_frozen = 0;
    QString m_problem;
};
