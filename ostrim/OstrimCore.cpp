#include "OstrimCore.h"

#include "IssueLog.h"
#include "PeriodReport.h"
#include "PinCodec.h"
#include "ProgramFile.h"
#include "StationError.h"
#include "StationPaths.h"
#include "TicketStore.h"

TOstrimCore::TOstrimCore(QObject* parent)
    : QObject(parent) {
}

void TOstrimCore::setPaths(QString iniPath, QString logPath) {
    FIniPath = std::move(iniPath);
    m_logPath = std::move(logPath);
}

QString TOstrimCore::logPath() const {
    return m_logPath.isEmpty() ? TStationPaths::LogPath(ProgramFile::path()) : m_logPath;
}

QString TOstrimCore::DefaultPin() {
    return QStringLiteral(GARDEROBE_DEFAULT_PIN);
}

QString TOstrimCore::PinOf(const QString& value) {
    return value.size() >= TPinCodec::HighestHidingPosition ? TPinCodec::Decode(value) : DefaultPin();
}

void TOstrimCore::readPin() {
    m_pin.request(
        this, [path = FIniPath](const std::atomic<bool>&) { return TTicketStore(path).ReadPinValue(); },
        [this](const Result<QString>& value) {
            // A store that cannot be read is no failure of the logon: the
            // default PIN applies, and the window says why.
            if (value)
                Q_EMIT pinRead(PinOf(value.value()), QString());
            else
                Q_EMIT pinRead(DefaultPin(), value.error());
        });
}

void TOstrimCore::readListing(const QDate& first, const QDate& last) {
    m_listing.request(
        this,
        [path = FIniPath, first, last](const std::atomic<bool>& cancelled) {
            const TTicketStore store(path);
            // A store that is a link another account planted, or no regular
            // file, is named rather than listed as empty.
            store.CheckUsable();
            return TPeriodReport::Build(store, first, last, &cancelled).text();
        },
        [this](const Result<QString>& text) {
            if (text)
                Q_EMIT listingRead(text.value());
            else
                Q_EMIT listingFailed(text.error());
        });
}

void TOstrimCore::cancelListing() {
    m_listing.cancel();
}

void TOstrimCore::readLog() {
    m_log.request(
        this, [path = logPath()](const std::atomic<bool>&) { return TIssueLog(path).ReadText(); },
        [this](const Result<QByteArray>& bytes) {
            if (bytes)
                Q_EMIT logRead(bytes.value());
            else
                Q_EMIT logFailed(bytes.error());
        });
}

void TOstrimCore::cancelLog() {
    m_log.cancel();
}

void TOstrimCore::changePin(const QString& entered) {
    // The store's lock may be held for a while (Kalvo issuing on a slow
    // disk): the write waits on a worker, and the program's end gives it the
    // time its lock may take.
    m_pinChanging = true;
    Background::run(
        this,
        // Seeded from the time of day as the change begins.
        [path = FIniPath, entered, source = TPinCodec::ClockSeededSource()] {
            if (entered.size() < TPinCodec::PinLength)
                throw StationError(
                    QStringLiteral("Die PIN muss mindestens %1 Zeichen haben; sie wurde nicht geändert")
                        .arg(TPinCodec::PinLength));
            if (const QString problem = TPinCodec::Unstorable(entered); !problem.isEmpty())
                throw StationError(problem);
            TTicketStore(path).WritePinValue(TPinCodec::Encode(entered, source));
        },
        [this](const Result<void>& written) {
            m_pinChanging = false;
            Q_EMIT pinChangeEnded(written.error());
        });
}

void TOstrimCore::readStations() {
    m_stations.request(
        this,
        [iniPath = FIniPath, logPath = logPath()](const std::atomic<bool>&) {
            std::pair<QList<Station>, QStringList> read;
            read.first = TStations::Read(iniPath, logPath, &read.second);
            return read;
        },
        [this](const Result<std::pair<QList<Station>, QStringList>>& read) {
            if (read)
                Q_EMIT stationsRead(read.value().first, read.value().second);
            else
                Q_EMIT stationsFailed(read.error());
        });
}
