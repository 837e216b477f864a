#pragma once

#include "PrintQueue.h"

#include <QDeadlineTimer>

#include <initializer_list>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

// The print system (CUPS), asked over one connection. One object serves one
// print request, and one deadline (waitLimitMs() from its first question)
// covers all its questions and answers, also an answer that trickles in a
// byte at a time. A request blocks its caller, a worker thread, and runs no
// event loop. What goes wrong is said as the server said it:
//  - no server: serverDownText() and which server, and why: a name that is
//    not known, nothing that takes the connection there (refusedText), no
//    answer within waitLimitMs() (silentText), a connection closed without
//    an answer
//  - an answer larger than any the questions can have: tooLargeAnswerText()
//  - an HTTP refusal (access refused, encryption required, a document too
//    large): its own text, see refusalText()
//  - an answer that is no IPP message: unreadableText()
// A server that answers "no printers" is not a failure.
class PrintService : public PrintQueue {
public:
    PrintService();
    ~PrintService() override;
    PrintService(const PrintService&) = delete;
    PrintService& operator=(const PrintService&) = delete;

    Destinations destinations() override;
    Paper paper(const QString& printerName) override;
    int submit(const QString& printerName, const QByteArray& pdf, const QString& title,
               const Options& options) override;
    PrinterState state(const QString& printerName) override;

    // "Der Druckdienst ist nicht erreichbar", the start of every text of a
    // print service that cannot be reached.
    static QString serverDownText();
    // The server CUPS asks (CUPS_SERVER, client.conf): its socket, or its
    // host and port.
    static QString serverAddress();
    static QString refusedText(const QString& server);
    static QString silentText(const QString& server, int waitMs);
    static QString unknownServerText(const QString& server);
    static QString droppedText(const QString& server);
    static QString unreadableText();
    static QString tooLargeAnswerText();
    // The text of an HTTP status other than 200.
    static QString refusalText(int status);

    // How long one request (all its questions) may take.
    static int waitLimitMs();
    static void setWaitLimitMs(int milliseconds);

private:
    static int onWait(http_t* http, void* self);
    http_t* connection();
    void startRequest();
    [[noreturn]] void fail(const QString& text);
    // Sends the request (and frees it); the server's whole answer, which the
    // caller frees.
    ipp_t* ask(ipp_t* request, const char* resource, const QByteArray& document = {});
    // Raises the server's IPP refusal of a request other than a print job.
    void requireSuccess(ipp_t* response);
    ipp_t* printerRequest(int operation, const QString& printerName);
    // The printer's answer to Get-Printer-Attributes for the wanted ones,
    // which the caller frees; raises the server's refusal.
    ipp_t* printerAttributes(const QString& printerName, std::initializer_list<const char*> wanted);
    static QString userDefault();
    // The paper a driverless queue's printer has loaded, asked of the
    // printer at the queue's device URI (ipp:, ipps:) within a bound of its
    // own; nothing where it does not answer.
    QList<QSizeF> readyAtDevice(const QString& deviceUri);

    http_t* m_http = nullptr;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    bool m_timedOut = false;
};
