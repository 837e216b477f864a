/*
 * Speaks just enough HTTP and IPP for a CUPS client to look up printers and submit jobs, and can
 * spoil its replies on demand. Data runs from accept through read, which cuts whole requests out
 * of a connection's buffer, to answer, which records the operation and replies as the Behaviour
 * says. ProbePrintServer owns the thread and creates and ends the listening there with blocking
 * calls, so the port is known once its constructor returns. The operations list and the job count
 * are shared between threads, one behind a mutex, the other atomic.
 */
#pragma once

// A print server of the test's own, on a loopback port, that answers the
// requests the programs make the way a test wants: after a delay, with an
// HTTP refusal, with bytes that are no IPP message, or not at all. It runs on
// a thread of its own, so it answers whatever the test's window thread does.
// Point the programs at it with CUPS_SERVER=127.0.0.1:<port>() (each print
// worker reads the variable anew).

#include <QByteArray>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <cups/cups.h>
#include <memory>

// The server's side, living on its own thread.
class ProbeEndpoint : public QObject {
    Q_OBJECT

public:
    // Trickle answers a byte at a time, each after `delayMs`; Endless sends
    // an answer that never ends, as fast as it goes.
    enum class Mode { Answer, Refuse, Garbage, Stall, Trickle, Endless };

    // Stall and Endless ignore the delay, and httpStatus counts for Refuse alone.
    struct Behaviour {
        Mode mode = Mode::Answer;
        int delayMs = 0;      // before each answer
        int httpStatus = 200; // for Refuse
    };

    explicit ProbeEndpoint(Behaviour behaviour)
        : m_behaviour(behaviour) {}

    // Must run on the endpoint's own thread: the server object is created here and not in the
    // constructor, so that it and its sockets belong to that thread.
    void listen() {
        m_server = new QTcpServer(this);
        // Port 0 lets the system pick a free port, which is read back afterwards.
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, &ProbeEndpoint::accept);
    }

    quint16 port() const { return m_port; }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(m_port); }
    // IPP operations received so far (0x4002 CUPS-Get-Printers, 0x0002 Print-Job, ...).
    QList<int> operations() const {
        // Hands out a copy made under the lock, since the server's thread may append at the same
        // moment.
        const QMutexLocker hold(&m_lock);
        return m_operations;
    }
    int jobsTaken() const { return m_jobs.load(); }

Q_SIGNALS:
    // A request has come in (on the server's thread).
    void requestReceived(int operation);

private:
    void accept() {
        // Several connections may be waiting by the time the slot runs, so it takes them until
        // none is left.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // A request can arrive in pieces, so each connection gathers its bytes in a buffer of
            // its own, freed on disconnect.
            auto* buffer = new QByteArray;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { read(socket, *buffer); });
            connect(socket, &QTcpSocket::disconnected, this, [socket, buffer] {
                delete buffer;
                // The socket is the sender of the signal being handled, so it may only be deleted
                // once control is back in the event loop.
                socket->deleteLater();
            });
        }
    }

    // Takes whole requests off the connection: headers, then the body.
    void read(QTcpSocket* socket, QByteArray& buffer) {
        buffer += socket->readAll();
        // One read may bring part of a request or several at once: the loop answers each complete
        // one and leaves the rest for the next readyRead.
        for (;;) {
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            // Header names may come in any case; the searches below are for lower case.
            const QByteArray headers = buffer.left(headerEnd).toLower();
            qsizetype length = 0;
            // Without this header the body counts as empty. If it is the last header, no line end
            // is found, the count turns negative and mid takes all that remains.
            const qsizetype field = headers.indexOf("content-length:");
            if (field >= 0)
                length = headers.mid(field + 15, headers.indexOf("\r\n", field) - field - 15)
                             .trimmed()
                             .toLongLong();
            // A client that sends this header may hold its body back until it gets the interim
            // reply. The socket is noted because read can run several times before the body is
            // complete, and the reply must go out once per request.
            if (headers.contains("expect: 100-continue") && !m_continued.contains(socket)) {
                m_continued.append(socket);
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            // The 4 is the blank line's length: with headerEnd 180 and a length of 120, 304 bytes
            // are needed and the body starts at 184.
            if (buffer.size() < headerEnd + 4 + length)
                return;
            const QByteArray body = buffer.mid(headerEnd + 4, length);
            buffer.remove(0, headerEnd + 4 + length);
            // Lets the next request on the same connection get its own interim reply.
            m_continued.removeAll(socket);
            answer(socket, body);
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& body) {
        ipp_t* request = ippNew();
        struct Reader {
            const QByteArray* body;
            qsizetype position;
        } reader{&body, 0};
        ippReadIO(
            &reader,
            [](void* context, ipp_uchar_t* out, size_t bytes) -> ssize_t {
                auto* from = static_cast<Reader*>(context);
                // Never copies past the end: with 10 bytes in the body and position 8, a call for
                // 4 gets 2, and the next gets 0, the end of the data.
                const qsizetype count = qMin(qsizetype(bytes), from->body->size() - from->position);
                std::memcpy(out, from->body->constData() + from->position, size_t(count));
                from->position += count;
                return count;
            },
            1, nullptr, request);
        const int operation = ippGetOperation(request);
        const int requestId = ippGetRequestId(request);
        ippDelete(request);
        {
            // The lock is released before the signal goes out, so a directly connected slot can
            // call operations() without a deadlock.
            const QMutexLocker hold(&m_lock);
            m_operations.append(operation);
        }
        // Comes before the mode is looked at, so a stalled request is reported too.
        Q_EMIT requestReceived(operation);
        if (m_behaviour.mode == Mode::Stall)
            return;
        QByteArray reply;
        if (m_behaviour.mode == Mode::Refuse) {
            reply = "HTTP/1.1 " + QByteArray::number(m_behaviour.httpStatus) +
                    " Refused\r\nContent-Length: 0\r\n\r\n";
        } else {
            // Garbage is sound HTTP with a body that is not IPP. Like Refuse and Stall it does not
            // reach ippAnswer, so it counts no job.
            const QByteArray content = m_behaviour.mode == Mode::Garbage
                                           ? QByteArray("<html>no printer here</html>")
                                           : ippAnswer(operation, requestId);
            reply = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                    QByteArray::number(content.size()) + "\r\n\r\n" + content;
        }
        if (m_behaviour.mode == Mode::Endless) {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 99999999999\r\n\r\n");
            // As a child of the socket the timer ends with the connection.
            auto* pump = new QTimer(socket);
            connect(pump, &QTimer::timeout, socket, [socket] {
                // Tops up only while less than 1 MiB is waiting, so a slow reader leaves at most
                // about 1.25 MiB queued.
                if (socket->bytesToWrite() < (1 << 20))
                    socket->write(QByteArray(256 * 1024, '\x01'));
            });
            // Interval 0 fires on each pass of the event loop, which leaves the thread free for
            // other connections.
            pump->start(0);
            return;
        }
        if (m_behaviour.mode == Mode::Trickle) {
            auto* pump = new QTimer(socket);
            // Shared, because the count must outlive this call and change from inside a lambda
            // that is not mutable.
            auto position = std::make_shared<qsizetype>(0);
            connect(pump, &QTimer::timeout, socket, [socket, reply, position, pump] {
                if (*position >= reply.size()) {
                    pump->stop();
                    return;
                }
                socket->write(reply.mid((*position)++, 1));
            });
            pump->start(m_behaviour.delayMs);
            return;
        }
        // Waits in the event loop without blocking the thread; with the socket as context, nothing
        // is written once the socket is gone.
        QTimer::singleShot(m_behaviour.delayMs, socket, [socket, reply] { socket->write(reply); });
    }

    // The answer of a queue "Probe" that takes every job.
    QByteArray ippAnswer(int operation, int requestId) {
        ipp_t* response = ippNew();
        ippSetVersion(response, 2, 0);
        ippSetStatusCode(response, IPP_STATUS_OK);
        // An IPP response carries the id of its request, so that the client can match the two.
        ippSetRequestId(response, requestId);
        ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
        ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
                     "de");
        switch (operation) {
        case IPP_OP_CUPS_GET_PRINTERS:
        case IPP_OP_CUPS_GET_DEFAULT:
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "Probe");
            break;
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr,
                         "iso_a4_210x297mm");
            ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr,
                         "none");
            break;
        case IPP_OP_PRINT_JOB:
            // The first job gets id 1, so the latest id equals jobsTaken().
            ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", ++m_jobs);
            break;
        default:
            // Replaces the OK set above; the reply then holds only the charset and language.
            ippSetStatusCode(response, IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED);
            break;
        }
        QByteArray bytes;
        ippWriteIO(
            &bytes,
            [](void* context, ipp_uchar_t* data, size_t length) -> ssize_t {
                static_cast<QByteArray*>(context)->append(reinterpret_cast<const char*>(data),
                                                          qsizetype(length));
                // Reports everything as written; a smaller count would look like a failed write.
                return ssize_t(length);
            },
            1, nullptr, response);
        ippDelete(response);
        return bytes;
    }

    Behaviour m_behaviour;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    // Touched on the server's thread only, so it needs no lock.
    QList<QTcpSocket*> m_continued;
    mutable QMutex m_lock;
    QList<int> m_operations;
    std::atomic<int> m_jobs{0};
};

class ProbePrintServer {
public:
    using Mode = ProbeEndpoint::Mode;
    using Behaviour = ProbeEndpoint::Behaviour;

    // The thread must run before the blocking call, which would otherwise wait forever for listen
    // to be carried out.
    explicit ProbePrintServer(Behaviour behaviour)
        : m_endpoint(new ProbeEndpoint(behaviour)) {
        m_endpoint->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_endpoint, [this] { m_endpoint->listen(); }, Qt::BlockingQueuedConnection);
    }

    // Must run on another thread than the server's, or the blocking call deadlocks. The endpoint
    // is deleted on its own thread, where its sockets and timers live, and only then is the event
    // loop ended.
    ~ProbePrintServer() {
        QMetaObject::invokeMethod(
            m_endpoint, [this] { delete m_endpoint; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // For connecting to requestReceived; the pointer is good only while this object lives.
    ProbeEndpoint* endpoint() const { return m_endpoint; }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(m_endpoint->port()); }
    QList<int> operations() const { return m_endpoint->operations(); }
    int jobsTaken() const { return m_endpoint->jobsTaken(); }

private:
    QThread m_thread;
    ProbeEndpoint* m_endpoint;
};

// Points the print workers at a server while it lives.
struct PrintServerAddress {
    // Initialised before the constructor's body overwrites the variable.
    QByteArray before = qgetenv("CUPS_SERVER");
    explicit PrintServerAddress(const QByteArray& address) { qputenv("CUPS_SERVER", address); }
    ~PrintServerAddress() {
        // An unset variable reads as empty, so it is removed again and not left set to nothing.
        if (before.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", before);
    }
};
