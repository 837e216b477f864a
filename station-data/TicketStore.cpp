#include "TicketStore.h"

#include "DurableFile.h"
#include "FileErrorText.h"
#include "IniInteger.h"
#include "StationError.h"
#include "StationPaths.h"
#include "WriteGeneration.h"

#include <QFile>

#include <sys/stat.h>

namespace {
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& other) const {
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The text as ASCII bytes, if it is ASCII and fits.
bool asciiBytes(QStringView text, char (&bytes)[32]) {
    if (text.size() > qsizetype(sizeof bytes))
        return false;
    char16_t seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        seen |= text.utf16()[i];
        bytes[i] = char(text.utf16()[i]);
    }
    return seen < 0x80;
}

FileIdentity identityOf(const QByteArray& path) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return {};
    return FileIdentity{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}
} // namespace

struct TTicketStore::Snapshot {
    FileIdentity identity;
    quint64 generation = 0;
    IniDocument document;
};

TTicketStore::TTicketStore(QString path)
    : m_path(std::move(path)) {
    // A refused link reads as a file that cannot be read, and is not written.
    m_refusal = DurableFile::resolveLinks(m_path, m_target);
}

TTicketStore::~TTicketStore() = default;

// The parsed file as it is now: the copy while no write has happened since.
inline const IniDocument& TTicketStore::current() const {
    if (m_snapshot && m_generation->valid() && m_snapshot->generation == m_generation->current())
        return m_snapshot->document;
    return reread();
}

const IniDocument& TTicketStore::reread() const {
    if (!m_generation)
        m_generation = std::make_unique<WriteGeneration>(lockPath());
    if (m_generation->valid()) {
        // The counter is read before the file: a write that lands meanwhile
        // shows as a changed counter at the next read.
        const quint64 generation = m_generation->current();
        if (!m_snapshot || m_snapshot->generation != generation)
            m_snapshot = std::make_unique<Snapshot>(Snapshot{{}, generation, IniDocument(readContent())});
        return m_snapshot->document;
    }
    for (;;) {
        const QByteArray encodedPath = QFile::encodeName(m_target);
        const FileIdentity before = identityOf(encodedPath);
        if (m_snapshot && m_snapshot->identity == before)
            return m_snapshot->document;
        QByteArray content = readContent();
        // Replaced while we read it: read the new one.
        if (!(identityOf(encodedPath) == before))
            continue;
        m_snapshot = std::make_unique<Snapshot>(Snapshot{before, 0, IniDocument(std::move(content))});
        return m_snapshot->document;
    }
}

QByteArray TTicketStore::readContent() const {
    QByteArray content;
    // A file that cannot be read reads as empty.
    DurableFile::readAll(m_target, content);
    return content;
}

QString TTicketStore::lockPath() const {
    return m_target + QStringLiteral(".lock");
}

QString TTicketStore::readString(QByteArrayView section, QByteArrayView key, const QString& fallback) const {
    const std::optional<QByteArray> value = current().value(section, key);
    return value ? QString::fromLocal8Bit(*value) : fallback;
}

qint32 TTicketStore::readInteger(QByteArrayView section, QByteArrayView key, qint32 fallback) const {
    const std::optional<QByteArrayView> value = current().valueView(section, key);
    if (!value)
        return fallback;
    return ParseIniInteger(*value).value_or(fallback);
}

void TTicketStore::failWrite(const QString& reason) const {
    const QString text = QStringLiteral("In %1 kann nicht geschrieben werden").arg(m_path);
    throw StationError(reason.isEmpty() ? text : text + QStringLiteral(": ") + reason);
}

void TTicketStore::CheckUsable() const {
    if (m_refusal == DurableFile::ForeignLink)
        throw StationError(ForeignLinkText(m_target));
    struct stat info {};
    if (::lstat(QFile::encodeName(m_target).constData(), &info) == 0 && !S_ISREG(info.st_mode))
        throw StationError(NotRegularFileText(m_target));
}

void TTicketStore::write(std::initializer_list<IniDocument::Assignment> entries) {
    m_snapshot.reset();
    try {
        CheckUsable();
    } catch (const StationError& refusal) {
        failWrite(refusal.text());
    }
    TStationPaths::EnsureDefaultFolder(m_target);

    const DurableFile::ExclusiveLock lock(lockPath(), LockTimeoutMs);
    if (lock.error() == EWOULDBLOCK)
        failWrite(HeldByOtherProgramText(lockPath()));
    if (lock.error() == DurableFile::NotRegularFile)
        failWrite(NotRegularFileText(lockPath()));
    if (lock.error() || WriteGeneration::prepare(lock.fd()) != 0)
        failWrite();
    DurableFile::removeLeftovers(m_target);
    QByteArray content;
    const int readError = DurableFile::readAll(m_target, content);
    if (readError == DurableFile::NotRegularFile)
        failWrite(NotRegularFileText(m_target));
    // Never replace a file whose content we could not read whole.
    if ((readError && readError != ENOENT) || content.size() > IniDocument::MaxContentSize)
        failWrite();
    if (DurableFile::checkWritable(m_target) != 0)
        failWrite();
    // All entries go into one replacement: a reader sees all or none of them.
    if (DurableFile::replace(m_target, IniDocument(std::move(content)).withValues(entries)) != 0)
        failWrite();
    WriteGeneration::bump(lock.fd());
}

bool TTicketStore::SameTag(QStringView tag, QStringView dateKey) {
    // As a value is read back: without the blanks around it.
    const auto trimmedBlanks = [](QStringView text) {
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
        while (!text.isEmpty() && blank(text.front()))
            text = text.sliced(1);
        while (!text.isEmpty() && blank(text.back()))
            text.chop(1);
        return text;
    };
    return trimmedBlanks(tag) == trimmedBlanks(dateKey);
}

QString TTicketStore::ReadTag() const {
    return readString("Ticket", "Tag", QString());
}

qint32 TTicketStore::ReadCounter() const {
    return readInteger("Ticket", "Nr", 0);
}

qint32 TTicketStore::ReadPrinterIndex() const {
    return readInteger("Optionen", "Drucker", -1);
}

void TTicketStore::WriteIssue(const QString& dateKey, qint32 number) {
    const QByteArray key = dateKey.toLocal8Bit();
    const QByteArray text = FormatIniInteger(number);
    write({{"Ticket", "Tag", key}, {"Ticket", "Nr", text}, {key, "Nr", text}});
}

qint32 TTicketStore::ReadDayCount(const QString& dateKey) const {
    // Date keys are short and mostly ASCII: spare the allocation then.
    char ascii[32];
    if (asciiBytes(dateKey, ascii))
        return readInteger(QByteArrayView(ascii, dateKey.size()), "Nr", 0);
    return readInteger(dateKey.toLocal8Bit(), "Nr", 0);
}

QString TTicketStore::ReadPinValue() const {
    return readString("option", "license", QString());
}

QList<std::pair<QByteArray, QByteArray>> TTicketStore::ReadEntries(QByteArrayView section) const {
    return current().entries(section);
}

void TTicketStore::WritePinValue(const QString& value) {
    write({{"Option", "license", value.toLocal8Bit()}});
}
