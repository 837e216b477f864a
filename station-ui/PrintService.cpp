/*
 * Talks to CUPS over one connection that is opened on first need and kept for later requests. Each
 * public request calls startRequest() for a fresh deadline, then connection(), then sends. While
 * CUPS waits it calls onWait() again and again, which keeps the events flowing and, past the
 * deadline, sets m_timedOut and gives up. The request method then looks at that flag first and
 * turns it into an exception through failDown(), which also drops the connection, so the next
 * request connects anew.
 */
#include "PrintService.h"

#include "StationError.h"

#include <QCoreApplication>
#include <QFile>
#include <QSizeF>

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {
// In milliseconds; atomic, so that it can be changed while another thread reads it.
std::atomic<int> waitLimit{10000};

// How often a waiting request looks at the window events and its deadline.
constexpr double WaitSliceSeconds = 0.05;
constexpr int ConnectSliceMs = 100;

// Frees what CUPS allocated, on every path.
struct IppResponse {
    ipp_t* ipp;
    // ippDelete accepts null, which a failed request leaves here.
    ~IppResponse() { ippDelete(ipp); }
};
} // namespace

PrintService::PrintService(std::function<void()> whileWaiting)
    : m_whileWaiting(std::move(whileWaiting)) {
}

PrintService::~PrintService() {
    if (m_http)
        httpClose(m_http);
}

QString PrintService::serverDownText() {
    return QStringLiteral("Der Druckdienst ist nicht erreichbar");
}

int PrintService::waitLimitMs() {
    return waitLimit.load();
}

void PrintService::setWaitLimitMs(int milliseconds) {
    waitLimit.store(milliseconds);
}

// Serves as the CUPS timeout callback, where 1 means wait on and 0 means give up, and is also
// called directly between connection attempts. The hook and the event handlers run inside the
// waiting call, on its thread.
int PrintService::onWait(http_t*, void* data) {
    auto* self = static_cast<PrintService*>(data);
    if (self->m_whileWaiting)
        self->m_whileWaiting();
    QCoreApplication::processEvents();
    if (self->m_deadline.hasExpired()) {
        // Kept in a flag because CUPS itself reports a given-up request only as some failure.
        self->m_timedOut = true;
        return 0; // gives up the request
    }
    return 1;
}

// Has to come before connection(), whose own waiting already counts against this deadline.
void PrintService::startRequest() {
    m_deadline = QDeadlineTimer(waitLimitMs());
    m_timedOut = false;
}

void PrintService::failDown() {
    // A connection whose request was given up is in no state for another.
    if (m_http) {
        httpClose(m_http);
        // Null makes connection() open a new one and keeps the destructor from closing the old one
        // twice.
        m_http = nullptr;
    }
    throw StationError(serverDownText());
}

http_t* PrintService::connection() {
    if (m_http)
        return m_http;
    // Connects in short slices, so that the window events flow in between.
    while (!m_http) {
        // With the limit at 10000 ms and slices of 100 ms, a server that is slow to accept gets
        // roughly a hundred attempts.
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              ConnectSliceMs, nullptr);
        if (m_http)
            break;
        // Only a server that is slow to accept is waited for; one that is
        // not there at all fails at once.
        const bool slow = errno == ETIMEDOUT || errno == EINPROGRESS || errno == EAGAIN || errno == EINTR;
        // onWait() runs only for a slow server with time left; its 0 means that the deadline
        // passed while the events were handled.
        if (!slow || m_deadline.hasExpired() || !onWait(nullptr, this))
            failDown();
    }
    // The callback stays set on the connection, so requests that reuse it are bounded too. From
    // here on CUPS calls onWait() after each 0.05 s without data.
    httpSetTimeout(m_http, WaitSliceSeconds, &PrintService::onWait, this);
    return m_http;
}

// Tells a server that gave no usable answer from one that answered with a refusal. Other statuses
// are left to the caller, which knows whether, say, "not found" is a failure for its request.
void PrintService::checkAnswered() {
    if (m_timedOut)
        failDown();
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
    case IPP_STATUS_ERROR_TIMEOUT:
        // failDown() does not return, so nothing falls through to the default.
        failDown();
    default:
        break;
    }
}

PrintService::Destinations PrintService::destinations() {
    startRequest();
    http_t* http = connection();
    Destinations result;

    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    // cupsDoRequest frees the request, so only the response needs an owner.
    const IppResponse response{cupsDoRequest(http, request, "/")};
    checkAnswered();
    // "Not found" is how CUPS says that it has no printers. The response may then be null, in
    // which case the search below finds nothing and the list stays empty.
    if (!response.ipp && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        failDown();
    for (ipp_attribute_t* attribute = ippFindAttribute(response.ipp, "printer-name", IPP_TAG_NAME); attribute;
         attribute = ippFindNextAttribute(response.ipp, "printer-name", IPP_TAG_NAME))
        result.names.append(QString::fromUtf8(ippGetString(attribute, 0, nullptr)));
    std::sort(result.names.begin(), result.names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Without printers there is no default to ask for, which saves the second request.
    if (result.names.isEmpty())
        return result;

    // The user's default (LPDEST, PRINTER, lpoptions), else the server's.
    startRequest();
    cups_dest_t* dest = cupsGetNamedDest(connection(), nullptr, nullptr);
    if (dest) {
        result.defaultName = QString::fromUtf8(dest->name);
        cupsFreeDests(1, dest);
    } else {
        // Null can mean that no default is set or that the server failed; only the failure throws,
        // otherwise defaultName stays empty.
        checkAnswered();
    }
    return result;
}

PrintService::Paper PrintService::paper(const QString& printerName) {
    startRequest();
    http_t* http = connection();
    Paper result;

    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    // The coding flag escapes characters in the queue name that a URI may not hold: a blank
    // becomes %20.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printerName.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"media-default", "media-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    const IppResponse response{cupsDoRequest(http, request, "/")};
    checkAnswered();
    if (!response.ipp)
        failDown();

    if (ipp_attribute_t* supported = ippFindAttribute(response.ipp, "media-supported", IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(supported); ++i) {
            // The prefix is 11 characters long; qstrncmp also takes a null string, which simply
            // does not match.
            if (qstrncmp(ippGetString(supported, i, nullptr), "custom_min_", 11) == 0)
                result.customSizes = true;
        }
    }
    if (ipp_attribute_t* media = ippFindAttribute(response.ipp, "media-default", IPP_TAG_ZERO)) {
        // CUPS gives sizes in hundredths of a millimetre: 21000 by 29700 becomes 210 by 297 mm,
        // A4. A name it does not know leaves defaultSize untouched.
        if (const pwg_media_t* size = pwgMediaForPWG(ippGetString(media, 0, nullptr)))
            result.defaultSize =
                QPageSize(QSizeF(size->width / 100.0, size->length / 100.0), QPageSize::Millimeter);
    }
    return result;
}

int PrintService::submit(const QString& printerName, const QString& pdfFile, const QString& title,
                         const Options& options) {
    startRequest();
    http_t* http = connection();
    QList<cups_option_t> cupsOptions;
    cupsOptions.reserve(options.size());
    // The entries only point into the byte arrays of `options`, which must stay unchanged until
    // the print call returns.
    for (const auto& option : options)
        cupsOptions.append(cups_option_t{const_cast<char*>(option.first.constData()),
                                         const_cast<char*>(option.second.constData())});
    const int job =
        cupsPrintFile2(http, printerName.toUtf8().constData(), QFile::encodeName(pdfFile).constData(),
                       title.toUtf8().constData(), int(cupsOptions.size()),
                       cupsOptions.isEmpty() ? nullptr : cupsOptions.data());
    // Only the timeout is taken as "server down" here; other failures are reported below with the
    // reason that CUPS gives.
    if (m_timedOut)
        failDown();
    if (job <= 0) {
        // Read before the connection is closed, so that no later CUPS call can replace the text.
        const QString reason = QString::fromUtf8(cupsLastErrorString());
        if (m_http) {
            httpClose(m_http);
            m_http = nullptr;
        }
        throw StationError(
            QStringLiteral("Der Druckauftrag wurde von %1 nicht angenommen (%2)").arg(printerName, reason));
    }
    return job;
}
