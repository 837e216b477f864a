#pragma once

#include "PrintQueue.h"

#include <QDeadlineTimer>

#include <functional>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

// The print system (CUPS), asked over one connection whose every wait is
// bounded. While a request waits for the server, the window events keep
// flowing (so the windows answer and repaint) and a hook runs, which the
// ticket printout uses to show its progress window. A request that gets no
// answer within waitLimitMs() ends with StationError("Der Druckdienst ist
// nicht erreichbar"); so does a server that cannot be reached. A server that
// answers "no printers" is not a failure.
class PrintService : public PrintQueue {
public:
    explicit PrintService(std::function<void()> whileWaiting = {});
    ~PrintService() override;
    PrintService(const PrintService&) = delete;
    PrintService& operator=(const PrintService&) = delete;

    Destinations destinations() override;
    Paper paper(const QString& printerName) override;
    int submit(const QString& printerName, const QByteArray& pdf, const QString& title,
               const Options& options) override;

    static QString serverDownText();

    // How long one request may wait for the print server.
    static int waitLimitMs();
    static void setWaitLimitMs(int milliseconds);

private:
    static int onWait(http_t* http, void* self);
    http_t* connection();
    void startRequest();
    [[noreturn]] void failDown();
    // Sends the request (and frees it); the server's whole answer, which the
    // caller frees. Fails with serverDownText() where no answer comes in time.
    ipp_t* ask(ipp_t* request, const char* resource, const QByteArray& document = {});
    static QString userDefault();

    std::function<void()> m_whileWaiting;
    http_t* m_http = nullptr;
    QDeadlineTimer m_deadline;
    bool m_timedOut = false;
};
