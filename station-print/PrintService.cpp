#include "PrintService.h"

#include "StationError.h"

#include <QFile>
#include <QSizeF>

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {
// Milliseconds. startRequest() reads it once for an object, so a new value does not move a
// deadline that is already running.
std::atomic<int> waitLimit{10000};

// How often libcups looks at the deadline while it waits for the server.
constexpr double WaitSliceSeconds = 0.05;
// No answer to the questions asked here comes near this: a list of printers
// or a printer's attributes is a few kilobytes.
constexpr qsizetype LargestAnswer = 4 << 20;

// Frees what CUPS allocated, on every path.
struct IppResponse {
    ipp_t* ipp;
    ~IppResponse() { ippDelete(ipp); }
};

// How long the printer behind a driverless queue may take to say what paper
// it holds.
constexpr int DeviceWaitMs = 2000;

// The value of a member attribute of a collection, hundredths of a millimetre.
int collectionInteger(ipp_t* collection, const char* name) {
    ipp_attribute_t* attribute = ippFindAttribute(collection, name, IPP_TAG_INTEGER);
    return attribute ? ippGetInteger(attribute, 0) : 0;
}

// The sizes of the paper loaded (media-col-ready), in millimetres.
QList<QSizeF> readySizes(ipp_t* attributes) {
    QList<QSizeF> sizes;
    ipp_attribute_t* ready = ippFindAttribute(attributes, "media-col-ready", IPP_TAG_BEGIN_COLLECTION);
    for (int i = 0; ready && i < ippGetCount(ready); ++i) {
        ipp_attribute_t* size =
            ippFindAttribute(ippGetCollection(ready, i), "media-size", IPP_TAG_BEGIN_COLLECTION);
        if (!size)
            continue;
        const int width = collectionInteger(ippGetCollection(size, 0), "x-dimension");
        const int length = collectionInteger(ippGetCollection(size, 0), "y-dimension");
        if (width > 0 && length > 0)
            sizes.append(QSizeF(width / 100.0, length / 100.0));
    }
    return sizes;
}
} // namespace

// connection() reads cupsServer() on the thread that asks, so this reset counts only when the
// object is made on the thread that uses it.
PrintService::PrintService() {
    // libcups keeps the server it found for each thread, and print requests
    // run on threads that are used again: each request looks anew (the
    // environment, client.conf), as a thread of its own would.
    cupsSetServer(nullptr);
}

PrintService::~PrintService() {
    if (m_http)
        httpClose(m_http);
}

QString PrintService::serverDownText() {
    return QStringLiteral("Der Druckdienst ist nicht erreichbar");
}

QString PrintService::serverAddress() {
    // A socket path, or a host and its port: as CUPS_SERVER and client.conf
    // name the server.
    const QString server = QString::fromUtf8(cupsServer());
    if (server.startsWith(QLatin1Char('/')))
        return server;
    return QStringLiteral("%1:%2").arg(server).arg(ippPort());
}

QString PrintService::refusedText(const QString& server) {
    return serverDownText() +
           QStringLiteral(": Unter %1 läuft kein Druckdienst: Die Verbindung wurde abgelehnt").arg(server);
}

QString PrintService::silentText(const QString& server, int waitMs) {
    const QString seconds =
        waitMs % 1000 == 0
            ? QString::number(waitMs / 1000)
            : QString::number(waitMs / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    return serverDownText() +
           QStringLiteral(": Der Druckdienst unter %1 hat nicht innerhalb von %2 s geantwortet")
               .arg(server, seconds);
}

QString PrintService::unknownServerText(const QString& server) {
    return serverDownText() +
           QStringLiteral(": Der Rechner %1 des Druckdienstes ist nicht bekannt").arg(server);
}

QString PrintService::droppedText(const QString& server) {
    return serverDownText() +
           QStringLiteral(": Der Druckdienst unter %1 hat die Verbindung ohne Antwort beendet").arg(server);
}

QString PrintService::tooLargeAnswerText() {
    return QStringLiteral("Die Antwort des Druckdienstes ist zu groß");
}

QString PrintService::unreadableText() {
    return QStringLiteral("Die Antwort des Druckdienstes ist nicht lesbar");
}

// The status stays in each text: 413 gives the sentence about a job too large, ending in "(HTTP
// 413)". A status without a case of its own also gets the words of httpStatus() after the number.
QString PrintService::refusalText(int status) {
    switch (status) {
    case HTTP_STATUS_UNAUTHORIZED:
    case HTTP_STATUS_FORBIDDEN:
        return QStringLiteral("Der Druckdienst verweigert den Zugriff (HTTP %1)").arg(status);
    case HTTP_STATUS_UPGRADE_REQUIRED:
        return QStringLiteral("Der Druckdienst verlangt eine verschlüsselte Verbindung (HTTP %1)")
            .arg(status);
    case HTTP_STATUS_REQUEST_TOO_LARGE:
        return QStringLiteral("Der Druckauftrag ist dem Druckdienst zu groß (HTTP %1)").arg(status);
    default:
        return QStringLiteral("Der Druckdienst lehnt die Anfrage ab (HTTP %1 %2)")
            .arg(status)
            .arg(QString::fromUtf8(httpStatus(http_status_t(status))));
    }
}

int PrintService::waitLimitMs() {
    return waitLimit.load();
}

void PrintService::setWaitLimitMs(int milliseconds) {
    waitLimit.store(milliseconds);
}

// libcups calls this whenever a wait has lasted WaitSliceSeconds without data; 1 means wait on, 0
// means give up. With a limit of 10000 ms and slices of 0.05 s, a silent server is waited for over
// about 200 calls.
int PrintService::onWait(http_t*, void* data) {
    auto* self = static_cast<PrintService*>(data);
    if (self->m_deadline.hasExpired()) {
        // Tells ask() why the exchange ended: a read that was given up otherwise looks like the
        // end of the answer.
        self->m_timedOut = true;
        return 0; // gives up the request
    }
    return 1;
}

// A deadline that is still "forever" marks an object that has asked nothing yet. If destinations()
// took 3000 of 10000 ms, paper() on the same object has 7000 left; only the timeout flag is
// cleared for each question.
void PrintService::startRequest() {
    // One deadline for the whole request, from its first question on.
    if (m_deadline.isForever())
        m_deadline = QDeadlineTimer(waitLimitMs());
    m_timedOut = false;
}

void PrintService::fail(const QString& text) {
    // A connection whose request failed is in no state for another.
    if (m_http) {
        httpClose(m_http);
        // Cleared so that the destructor does not close it a second time and connection() opens a
        // new one if another question follows.
        m_http = nullptr;
    }
    throw StationError(text);
}

http_t* PrintService::connection() {
    if (m_http)
        return m_http;
    // The address first, then the connection, so that the message can tell
    // a name that is not known, a server that is not there and one that
    // does not answer.
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
    if (!m_http)
        throw StationError(unknownServerText(serverAddress()));
    const int remaining = int(qMax<qint64>(1, m_deadline.remainingTime()));
    if (httpReconnect2(m_http, remaining, nullptr) != 0)
        fail(m_deadline.hasExpired() ? silentText(serverAddress(), waitLimitMs())
                                     : refusedText(serverAddress()));
    httpSetTimeout(m_http, WaitSliceSeconds, &PrintService::onWait, this);
    return m_http;
}

ipp_t* PrintService::ask(ipp_t* request, const char* resource, const QByteArray& document) {
    http_t* http = connection();
    http_status_t status =
        cupsSendRequest(http, request, resource, ippLength(request) + size_t(document.size()));
    ippDelete(request);
    if (status == HTTP_STATUS_CONTINUE && !document.isEmpty())
        status = cupsWriteRequestData(http, document.constData(), size_t(document.size()));
    // A server that answers a byte at a time never lets libcups wait long
    // enough to look at the deadline: it is looked at here too.
    while (status == HTTP_STATUS_CONTINUE && !m_deadline.hasExpired())
        status = httpUpdate(http);
    if (m_deadline.hasExpired())
        m_timedOut = true;
    if (m_timedOut)
        fail(silentText(serverAddress(), waitLimitMs()));
    if (status == HTTP_STATUS_ERROR)
        fail(droppedText(serverAddress()));
    if (status != HTTP_STATUS_OK)
        fail(refusalText(status));
    // The whole answer in large pieces: libcups would read a long one a few
    // bytes at a time, one system call each.
    QByteArray body;
    char buffer[32768];
    for (;;) {
        const ssize_t got = httpRead2(http, buffer, sizeof buffer);
        if (got <= 0)
            break;
        body.append(buffer, qsizetype(got));
        if (m_deadline.hasExpired())
            fail(silentText(serverAddress(), waitLimitMs()));
        if (body.size() > LargestAnswer)
            fail(tooLargeAnswerText());
    }
    if (m_timedOut)
        fail(silentText(serverAddress(), waitLimitMs()));
    struct Reader {
        QByteArray body;
        qsizetype position;
    } reader{body, 0};
    const ipp_iocb_t read = [](void* context, ipp_uchar_t* out, size_t bytes) -> ssize_t {
        auto* from = static_cast<Reader*>(context);
        const qsizetype count = qMin(qsizetype(bytes), from->body.size() - from->position);
        std::memcpy(out, from->body.constData() + from->position, size_t(count));
        from->position += count;
        return count;
    };
    ipp_t* response = ippNew();
    if (ippReadIO(&reader, read, 1, nullptr, response) != IPP_STATE_DATA) {
        ippDelete(response);
        fail(unreadableText());
    }
    return response;
}

void PrintService::requireSuccess(ipp_t* response) {
    const ipp_status_t status = ippGetStatusCode(response);
    // IPP numbers its successes from 0 up to this code and its errors above it, so "ok, but some
    // attributes were ignored" passes. The response is not freed here; that stays with the caller,
    // also when this throws.
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return;
    ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
    const QString reason = message ? QString::fromUtf8(ippGetString(message, 0, nullptr))
                                   : QString::fromUtf8(ippErrorString(status));
    fail(QStringLiteral("Der Druckdienst lehnt die Anfrage ab (%1)").arg(reason));
}

// The first source that names a printer wins; an empty result lets destinations() ask the server
// for its default.
QString PrintService::userDefault() {
    // As CUPS takes it: the environment, then the user's and the system's
    // lpoptions; "name/instance" names a printer's instance.
    const auto printerOf = [](const QString& name) { return name.section(QLatin1Char('/'), 0, 0); };
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const QString value = qEnvironmentVariable(variable);
        // "lp" is passed over as a generic name, and the search goes on with the next source.
        if (!value.isEmpty() && value != QLatin1String("lp"))
            return printerOf(value);
    }
    const QString home = qEnvironmentVariable("HOME");
    const QString files[] = {home.isEmpty() ? QString() : home + QStringLiteral("/.cups/lpoptions"),
                             QStringLiteral("/etc/cups/lpoptions")};
    for (const QString& path : files) {
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // "Default office/duplex sides=one-sided" gives "office": 8 characters are skipped,
            // the first word is taken, and the instance is cut off.
            if (line.startsWith("Default "))
                return printerOf(QString::fromUtf8(line.mid(8).trimmed().split(' ').value(0)));
        }
    }
    return {};
}

PrintService::Destinations PrintService::destinations() {
    startRequest();
    Destinations result;

    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    const IppResponse response{ask(request, "/")};
    // Has to come before requireSuccess(), which would make a failure of it.
    if (ippGetStatusCode(response.ipp) == IPP_STATUS_ERROR_NOT_FOUND)
        return result; // the server has no printers
    requireSuccess(response.ipp);
    for (ipp_attribute_t* attribute = ippFindAttribute(response.ipp, "printer-name", IPP_TAG_NAME); attribute;
         attribute = ippFindNextAttribute(response.ipp, "printer-name", IPP_TAG_NAME))
        result.names.append(QString::fromUtf8(ippGetString(attribute, 0, nullptr)));
    // PrintRequest::printerIndex counts in this order, so another sorting would send jobs to the
    // wrong printer.
    std::sort(result.names.begin(), result.names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    if (result.names.isEmpty())
        return result;

    result.defaultName = userDefault();
    if (!result.defaultName.isEmpty())
        return result;
    // Clears the timeout flag only; the second question runs on what is left of the same deadline.
    startRequest();
    ipp_t* question = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddStrings(question, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    const IppResponse answer{ask(question, "/")};
    // The status is not checked on purpose of the result: a server without a default answers with
    // an error and no name, and defaultName stays empty.
    if (ipp_attribute_t* name = ippFindAttribute(answer.ipp, "printer-name", IPP_TAG_NAME))
        result.defaultName = QString::fromUtf8(ippGetString(name, 0, nullptr));
    return result;
}

ipp_t* PrintService::printerRequest(int operation, const QString& printerName) {
    ipp_t* request = ippNewRequest(ipp_op_t(operation));
    char uri[HTTP_MAX_URI];
    // "localhost" is only part of the printer's name here; the connection goes to cupsServer().
    // The name is percent-encoded, so "Kasse 1" ends the URI as /printers/Kasse%201.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printerName.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    return request;
}

ipp_t* PrintService::printerAttributes(const QString& printerName,
                                       std::initializer_list<const char*> wanted) {
    ipp_t* request = printerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printerName);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(wanted.size()),
                  nullptr, wanted.begin());
    ipp_t* response = ask(request, "/");
    try {
        // The response is still a bare pointer, so a refusal has to free it before it travels on.
        requireSuccess(response);
    } catch (...) {
        ippDelete(response);
        throw;
    }
    return response;
}

PrintService::Paper PrintService::paper(const QString& printerName) {
    startRequest();
    Paper result;

    const IppResponse response{
        printerAttributes(printerName, {"media-default", "media-supported", "media-col-default",
                                        "media-col-ready", "device-uri"})};

    if (ipp_attribute_t* supported = ippFindAttribute(response.ipp, "media-supported", IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(supported); ++i) {
            const char* name = ippGetString(supported, i, nullptr);
            if (qstrncmp(name, "custom_min_", 11) == 0)
                result.customSizes = true;
            if (qstrncmp(name, "custom_max_", 11) == 0) {
                if (const pwg_media_t* largest = pwgMediaForPWG(name))
                    result.largestCustomMm = QSizeF(largest->width / 100.0, largest->length / 100.0);
            }
        }
    }
    if (ipp_attribute_t* media = ippFindAttribute(response.ipp, "media-default", IPP_TAG_ZERO)) {
        const char* name = ippGetString(media, 0, nullptr);
        if (const pwg_media_t* size = name ? pwgMediaForPWG(name) : nullptr) {
            result.defaultSize =
                QPageSize(QSizeF(size->width / 100.0, size->length / 100.0), QPageSize::Millimeter);
            result.mediaName = name;
        }
    }
    // The paper as the printer takes it by default: its size, and the border
    // it cannot print on, in hundredths of a millimetre.
    if (ipp_attribute_t* mediaCol =
            ippFindAttribute(response.ipp, "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
        ipp_t* collection = ippGetCollection(mediaCol, 0);
        if (ipp_attribute_t* sizeAttribute =
                ippFindAttribute(collection, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
            ipp_t* size = ippGetCollection(sizeAttribute, 0);
            const int width = collectionInteger(size, "x-dimension");
            const int length = collectionInteger(size, "y-dimension");
            if (!result.defaultSize.isValid() && width > 0 && length > 0)
                result.defaultSize = QPageSize(QSizeF(width / 100.0, length / 100.0), QPageSize::Millimeter);
        }
        result.marginsMm = QMarginsF(collectionInteger(collection, "media-left-margin") / 100.0,
                                     collectionInteger(collection, "media-top-margin") / 100.0,
                                     collectionInteger(collection, "media-right-margin") / 100.0,
                                     collectionInteger(collection, "media-bottom-margin") / 100.0);
    }
    result.readyMm = readySizes(response.ipp);
    // CUPS keeps no loaded paper for a driverless queue: its printer is asked.
    if (result.readyMm.isEmpty()) {
        if (ipp_attribute_t* device = ippFindAttribute(response.ipp, "device-uri", IPP_TAG_URI))
            result.readyMm = readyAtDevice(QString::fromUtf8(ippGetString(device, 0, nullptr)));
    }
    return result;
}

QList<QSizeF> PrintService::readyAtDevice(const QString& deviceUri) {
    char scheme[32];
    char userpass[256];
    char host[256];
    char resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, deviceUri.toUtf8().constData(), scheme, sizeof scheme, userpass,
                        sizeof userpass, host, sizeof host, &port, resource,
                        sizeof resource) < HTTP_URI_STATUS_OK)
        return {};
    const bool secure = qstrcmp(scheme, "ipps") == 0;
    if (!secure && qstrcmp(scheme, "ipp") != 0)
        return {};
    // The printer's own bound: a printer that does not answer costs the
    // print at most this, and never the rest of the request's time.
    const QDeadlineTimer requestDeadline = m_deadline;
    http_t* const serverConnection = m_http;
    m_deadline = QDeadlineTimer(qMin<qint64>(DeviceWaitMs, qMax<qint64>(1, requestDeadline.remainingTime())));
    m_http = httpConnect2(host, port, nullptr, AF_UNSPEC,
                          secure ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1,
                          int(qMax<qint64>(1, m_deadline.remainingTime())), nullptr);
    QList<QSizeF> ready;
    if (m_http) {
        httpSetTimeout(m_http, WaitSliceSeconds, &PrintService::onWait, this);
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     deviceUri.toUtf8().constData());
        static const char* const wanted[] = {"media-col-ready"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                      wanted);
        try {
            const IppResponse answer{ask(request, resource)};
            if (ippGetStatusCode(answer.ipp) <= IPP_STATUS_OK_EVENTS_COMPLETE)
                ready = readySizes(answer.ipp);
        } catch (const StationError&) {
            // No answer, or none that can be read: the paper stays unknown.
        }
        if (m_http)
            httpClose(m_http);
    }
    m_http = serverConnection;
    m_deadline = requestDeadline;
    m_timedOut = false;
    return ready;
}

int PrintService::submit(const QString& printerName, const QByteArray& document, const QString& title,
                         const Options& options) {
    startRequest();
    // One Print-Job with the document: one exchange, where Create-Job and
    // Send-Document would first fetch every attribute of the printer.
    ipp_t* request = printerRequest(IPP_OP_PRINT_JOB, printerName);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // Given even when empty: a ticket's job has no name, not "Untitled".
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
    QList<cups_option_t> cupsOptions;
    cupsOptions.reserve(options.size());
    // These entries only point into the caller's byte arrays, which have to live until the options
    // are encoded below. The casts are there because cups_option_t has non-const pointers.
    for (const auto& option : options)
        cupsOptions.append(cups_option_t{const_cast<char*>(option.first.constData()),
                                         const_cast<char*>(option.second.constData())});
    // Comes after the operation attributes, since IPP wants that group first and the job's group
    // behind it.
    cupsEncodeOptions2(request, int(cupsOptions.size()), cupsOptions.isEmpty() ? nullptr : cupsOptions.data(),
                       IPP_TAG_JOB);
    const QByteArray resource = "/printers/" + printerName.toUtf8();
    const IppResponse response{ask(request, resource.constData(), document)};
    ipp_attribute_t* job = ippFindAttribute(response.ipp, "job-id", IPP_TAG_INTEGER);
    // A success without a job id counts as refused too, as there would be nothing to return.
    if (ippGetStatusCode(response.ipp) > IPP_STATUS_OK_EVENTS_COMPLETE || !job) {
        ipp_attribute_t* message = ippFindAttribute(response.ipp, "status-message", IPP_TAG_TEXT);
        const QString reason = message ? QString::fromUtf8(ippGetString(message, 0, nullptr))
                                       : QString::fromUtf8(ippErrorString(ippGetStatusCode(response.ipp)));
        // Thrown directly rather than through fail(): the HTTP exchange was completed, so the
        // connection stays open, and the text can name the printer.
        throw StationError(
            QStringLiteral("Der Druckauftrag wurde von %1 nicht angenommen (%2)").arg(printerName, reason));
    }
    return ippGetInteger(job, 0);
}

PrinterState PrintService::state(const QString& printerName) {
    startRequest();
    PrinterState result;
    const IppResponse response{
        printerAttributes(printerName, {"printer-state", "printer-state-reasons", "printer-state-message"})};
    if (ipp_attribute_t* state = ippFindAttribute(response.ipp, "printer-state", IPP_TAG_ENUM)) {
        switch (ippGetInteger(state, 0)) {
        case IPP_PSTATE_IDLE:
            result.kind = PrinterState::Kind::Idle;
            break;
        case IPP_PSTATE_PROCESSING:
            result.kind = PrinterState::Kind::Processing;
            break;
        case IPP_PSTATE_STOPPED:
            result.kind = PrinterState::Kind::Stopped;
            break;
        // An unknown value, like a missing attribute, leaves the kind as PrinterState sets it.
        default:
            break;
        }
    }
    if (ipp_attribute_t* reasons = ippFindAttribute(response.ipp, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasons); ++i) {
            const QString reason = QString::fromUtf8(ippGetString(reasons, i, nullptr));
            // "none" is IPP's word for an empty list; without it, an empty list of reasons means
            // that the printer reports nothing.
            if (reason != QLatin1String("none"))
                result.reasons.append(reason);
        }
    }
    // PrinterState::holdReason() falls back on this text when a stopped printer gives no reason it
    // knows.
    if (ipp_attribute_t* message = ippFindAttribute(response.ipp, "printer-state-message", IPP_TAG_TEXT))
        result.message = QString::fromUtf8(ippGetString(message, 0, nullptr));
    return result;
}
