#include "TicketStore.h"

#include "DurableFile.h"
#include "FileErrorText.h"
#include "FileLock.h"
#include "FileStamp.h"
#include "IniInteger.h"
#include "SharedFolder.h"
#include "StationError.h"
#include "StationPaths.h"
#include "WriteGeneration.h"

#include <QFile>

#include <QFileInfo>
#include <atomic>

#include <algorithm>
#include <limits>
#include <vector>

#include <sys/stat.h>

namespace {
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
} // namespace

struct TTicketStore::Snapshot {
    FileStamp identity;                // of the file read, where no lock file counts the writes
    std::optional<quint64> generation; // of the lock file's counter, where it had one
    IniDocument document;
    std::optional<StationDays> days; // made at the first question for them
};

namespace {
std::atomic<int> lockTimeoutMs{5000};
} // namespace

int TTicketStore::LockTimeoutMs() {
    return lockTimeoutMs.load();
}

void TTicketStore::setLockTimeoutForTesting(int milliseconds) {
    lockTimeoutMs.store(milliseconds);
}

TTicketStore::TTicketStore(QString path)
    : m_path(std::move(path)) {
    // A refused link reads as a file that cannot be read, and is not written.
    m_refusal = SharedFolder::resolveLinks(m_path, m_target);
}

// Defined here because the header only declares Snapshot and WriteGeneration, and unique_ptr needs
// the whole types to delete them.
TTicketStore::~TTicketStore() = default;

// The parsed file as it is now: the copy while no write has happened since.
inline const IniDocument& TTicketStore::current() const {
    if (m_snapshot && m_generation && m_snapshot->generation) {
        const std::optional<quint64> generation = m_generation->current();
        if (generation && *generation == *m_snapshot->generation)
            return m_snapshot->document;
    }
    return reread();
}

const IniDocument& TTicketStore::reread() const {
    if (!m_generation)
        m_generation = std::make_unique<WriteGeneration>(lockPath());
    // The counter is read before the file: a write that lands meanwhile
    // shows as a changed counter at the next read.
    if (const std::optional<quint64> generation = m_generation->current()) {
        if (!m_snapshot || m_snapshot->generation != generation)
            m_snapshot = std::make_unique<Snapshot>(Snapshot{{}, generation, IniDocument(readContent())});
        return m_snapshot->document;
    }
    for (;;) {
        const QByteArray encodedPath = QFile::encodeName(m_target);
        const FileStamp before = FileStamp::ofPath(encodedPath);
        if (m_snapshot && !m_snapshot->generation && m_snapshot->identity == before)
            return m_snapshot->document;
        QByteArray content = readContent();
        // Replaced while we read it: read the new one.
        if (!(FileStamp::ofPath(encodedPath) == before))
            continue;
        m_snapshot =
            std::make_unique<Snapshot>(Snapshot{before, std::nullopt, IniDocument(std::move(content))});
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
    if (m_refusal == SharedFolder::ForeignLink)
        throw StationError(ForeignLinkText(m_target));
    // Not a regular file, a second name of another file, a stranger's file.
    if (const int refusal = SharedFolder::checkSharedPath(m_target))
        throw StationError(FileCauseText(refusal, m_target));
}

void TTicketStore::write(std::initializer_list<IniDocument::Assignment> entries) {
    update([&entries](const IniDocument& document) { return document.withValues(entries); });
}

void TTicketStore::update(const std::function<QByteArray(const IniDocument&)>& change,
                          const std::function<void()>& beforeReplace) {
    m_snapshot.reset();
    try {
        CheckUsable();
    } catch (const StationError& refusal) {
        failWrite(refusal.text());
    }
    TStationPaths::EnsureDefaultFolder(m_target);

    const FileLock::ExclusiveLock lock(lockPath(), LockTimeoutMs());
    if (lock.error())
        failWrite(FileCauseText(lock.error(), lockPath(), lock.holder()));
    if (const int error = WriteGeneration::prepare(lock.fd()))
        failWrite(FileCauseText(error, lockPath()));
    DurableFile::removeLeftovers(m_target);
    if (const int error = SharedFolder::checkSharedPath(m_target))
        failWrite(FileCauseText(error, m_target));
    QByteArray content;
    // Never replace a file whose content we could not read whole.
    if (const int error = DurableFile::readAll(m_target, content); error && error != ENOENT)
        failWrite(FileCauseText(error, m_target));
    if (content.size() > IniDocument::MaxContentSize)
        failWrite(QStringLiteral("Die Datei %1 ist größer als %2 MB und keine Zählerdatei")
                      .arg(m_target)
                      .arg(IniDocument::MaxContentSize / (1024 * 1024)));
    if (const int error = DurableFile::checkWritable(m_target))
        failWrite(FileCauseText(error, m_target));
    // All entries go into one replacement: a reader sees all or none of them.
    const QByteArray changed = change(IniDocument(std::move(content)));
    if (const int error = DurableFile::replace(m_target, changed, beforeReplace))
        failWrite(error == EACCES || error == EPERM ? AccessDeniedText(QFileInfo(m_target).absolutePath())
                                                    : FileCauseText(error, m_target));
    WriteGeneration::bump(lock.fd());
}

// Sorts each count that may belong to the day into own or other. Without an `ownKey` everything
// lands in `other`, which highest() covers.
TTicketStore::DayHighest TTicketStore::HighestOfDay(const IniDocument& document,
                                                    const StationCalendar& calendar, const QDate& day,
                                                    QByteArrayView ownKey) {
    DayHighest highest;
    const auto note = [&](QByteArrayView key, qint64 count) {
        qint64& into =
            !ownKey.isEmpty() && SameTag(QString::fromLocal8Bit(key), QString::fromLocal8Bit(ownKey))
                ? highest.own
                : highest.other;
        // A maximum, not a sum: [Ticket] Nr 12 and the same day's section with 10 give 12, and a
        // key met twice changes nothing.
        into = qMax(into, count);
    };
    if (const std::optional<QByteArray> tag = document.value("Ticket", "Tag");
        tag && calendar.mayName(*tag, day))
        note(*tag, CounterValue(document.valueView("Ticket", "Nr")));
    for (const QByteArray& key : StationCalendar::possibleKeysOf(day)) {
        if (calendar.mayName(key, day))
            note(key, CounterValue(document.valueView(key, "Nr")));
    }
    return highest;
}

qint32 TTicketStore::WriteNextIssue(const QDate& day, const QDate& continued,
                                    const std::function<Logged(const StationCalendar&, const QDate&)>& logged,
                                    const std::function<void(qint32, const StationCalendar&)>& witness) {
    // The first callback works out the number, the second has it witnessed; `number` and
    // `calendar` carry the result from one to the other, and update() runs them in this order.
    qint32 number = 0;
    std::optional<StationCalendar> calendar;
    update(
        [&](const IniDocument& document) {
            // Read under the lock, from the files as they are now: whatever
            // another station issued, or whatever replaced the store, counts.
            calendar.emplace(document);
            const QByteArray key = calendar->key(day);
            // The numbers of the station's own key (and of the day it
            // continues), and those other formats' keys of the day hold.
            const DayHighest stored = HighestOfDay(document, *calendar, day, key);
            qint64 own = stored.own;
            qint64 other = stored.other;
            const Logged log = logged ? logged(*calendar, day) : Logged{};
            // `highest` may come from the own key too. With 7 in both, own and other are equal and
            // nothing counts as passed over.
            own = qMax(own, qint64(log.highestOwn));
            other = qMax(other, qint64(log.highest));
            // The continued day's numbers count as own whatever key they stand under: if it
            // reached 40 and the new day holds nothing, the next number is 41 and no gap is noted.
            if (continued.isValid()) {
                own = qMax(own, HighestOfDay(document, *calendar, continued).highest());
                if (logged)
                    own = qMax(own, qint64(logged(*calendar, continued).highest));
            }
            const qint64 highest = qMax(own, other);
            // Adding 1 to 2147483647 would overflow. The throw comes before the replacement, so
            // the witness is not called and the file stays untouched.
            if (highest >= std::numeric_limits<qint32>::max())
                throw StationError(LargestNumberText(QString::fromLocal8Bit(key)));
            number = qint32(highest + 1);
            const QByteArray text = FormatIniInteger(number);
            std::vector<IniDocument::Assignment> assignments{
                {"Ticket", "Tag", key}, {"Ticket", "Nr", text}, {key, "Nr", text}};
            // Numbers another format's key of the day handed out are not this
            // key's tickets.
            QByteArray passedOver;
            // With own 5, other 8 and 2 noted before, the number is 9 and the new note 2 + (8 - 5)
            // = 5. The next issue finds 9 under the own key, so the same gap is not added again.
            if (other > own) {
                const std::optional<QByteArrayView> before = document.valueView(key, "Ausgelassen");
                const qint64 already = before ? qMax<qint64>(0, ParseIniInteger(*before).value_or(0)) : 0;
                passedOver = QByteArray::number(already + (other - own));
                assignments.push_back({key, "Ausgelassen", passedOver});
            }
            return document.withValues(assignments);
        },
        [&] {
            // The log first: a store ahead of its log would claim a number
            // nobody can account for.
            if (witness)
                witness(number, *calendar);
        });
    return number;
}

QList<QDate> TTicketStore::RaiseDayCounts(const QList<std::pair<QDate, qint32>>& counts) {
    QList<QDate> raised;
    QList<QByteArray> keys;
    QList<QByteArray> values;
    // Compared under the lock, so a number issued meanwhile is not overwritten by a lower count.
    // With 9 stored, a count of 12 is written; with 12 stored, the day is skipped.
    update([&](const IniDocument& document) {
        const StationCalendar calendar(document);
        for (const auto& [day, count] : counts) {
            if (HighestOfDay(document, calendar, day).highest() >= count)
                continue;
            raised.append(day);
            keys.append(calendar.key(day));
            values.append(FormatIniInteger(count));
        }
        std::vector<IniDocument::Assignment> assignments;
        for (qsizetype i = 0; i < keys.size(); ++i)
            assignments.push_back({keys.at(i), "Nr", values.at(i)});
        return document.withValues(assignments);
    });
    return raised;
}

const StationDays& TTicketStore::ReadDays() const {
    const IniDocument& document = current();
    // current() has just left a snapshot in place, so m_snapshot is not null. The days live in it
    // and go with it, so they never outlast the content they were built from.
    if (!m_snapshot->days)
        m_snapshot->days.emplace(document);
    return *m_snapshot->days;
}

qint64 TTicketStore::ReadDayCount(const QDate& day) const {
    return ReadDays().count(day);
}

StationCalendar TTicketStore::ReadCalendar() const {
    const IniDocument& document = current();
    if (m_snapshot->days)
        return m_snapshot->days->calendar();
    return StationCalendar(document);
}

qint64 TTicketStore::ReadHighestOfDay(const QDate& day) const {
    return HighestOfDay(current(), ReadCalendar(), day).highest();
}

qint64 TTicketStore::CounterValue(const std::optional<QByteArrayView>& value) {
    if (!value)
        return 0;
    if (const std::optional<qint32> number = ParseIniInteger(*value))
        return qMax<qint64>(0, *number);
    // Digits beyond the counter's range: as high as the counter goes.
    QByteArrayView digits = *value;
    if (digits.startsWith('+'))
        digits = digits.sliced(1);
    // all_of is true for an empty range, so without the isEmpty() test a lone '+' would count as
    // the largest number. "99999999999" gives 2147483647, which makes WriteNextIssue() refuse
    // instead of starting again at 1.
    const bool allDigits = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                                            [](char c) { return c >= '0' && c <= '9'; });
    return allDigits ? std::numeric_limits<qint32>::max() : 0;
}

QString TTicketStore::LargestNumberText(const QString& dateKey) {
    return QStringLiteral(
               "Für den %1 ist die höchste Nummer (%2) schon ausgegeben. Es kann heute keine weitere "
               "Nummer ausgegeben werden; die Nummer bleibt, wie sie ist.")
        .arg(dateKey)
        .arg(std::numeric_limits<qint32>::max());
}

// Ignores blanks and tabs at the ends only; case and inner blanks count. Two blank texts match, so
// HighestOfDay() has to test its `ownKey` for emptiness first.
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

// -1 is the index that PrintPipeline's printerNameOf() takes for the default printer.
qint32 TTicketStore::ReadPrinterIndex() const {
    return readInteger("Optionen", "Drucker", -1);
}

// Stores the number as given, even below the one in the file; it is WriteNextIssue() that finds
// the next number under the lock.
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

QList<QByteArray> TTicketStore::ReadRepeatedKeys(QByteArrayView section) const {
    return current().repeatedKeys(section);
}

QList<QByteArray> TTicketStore::ReadOtherLines(QByteArrayView section) const {
    return current().otherLines(section);
}

void TTicketStore::WritePinValue(const QString& value) {
    write({{"Option", "license", value.toLocal8Bit()}});
}
