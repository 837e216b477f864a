#pragma once

// A slow link between sshfs and its sshd: a relay on a loopback port that
// passes each connection on to `targetPort`, what the server sends at most
// `bytesPerSecond`, and counts what it passes (both ways). It runs on a
// thread of its own, so the test may wait on its child meanwhile.

#include <QtGlobal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class ThrottledRelay {
public:
    ThrottledRelay(quint16 targetPort, qint64 bytesPerSecond)
        : m_target(targetPort)
        , m_rate(bytesPerSecond) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        m_stopRead = pipeEnds[0];
        m_stopWrite = pipeEnds[1];
        m_thread = std::thread([this] { run(); });
    }

    ~ThrottledRelay() {
        if (m_thread.joinable()) {
            const char stop = 's';
            [[maybe_unused]] const ssize_t written = ::write(m_stopWrite, &stop, 1);
            m_thread.join();
        }
        for (const int fd : {m_listener, m_stopRead, m_stopWrite}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    quint16 port() const { return m_port; }
    // Everything passed so far, both ways.
    qint64 bytesPassed() const { return m_passed.load(); }

private:
    struct Link {
        int client;
        int server;
    };

    static int connectTo(quint16 port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Passes what `from` has to `to`; false once either end is closed.
    bool pass(int from, int to, bool throttled) {
        char buffer[16384];
        // The link's rate: a block of a tenth of a second's worth at a time.
        const size_t block =
            throttled ? size_t(qBound<qint64>(512, m_rate / 10, qint64(sizeof buffer))) : sizeof buffer;
        const ssize_t got = ::read(from, buffer, block);
        if (got <= 0)
            return false;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t put = ::write(to, buffer + sent, size_t(got - sent));
            if (put <= 0)
                return false;
            sent += put;
        }
        m_passed += got;
        if (throttled)
            std::this_thread::sleep_for(std::chrono::microseconds(got * 1000000 / m_rate));
        return true;
    }

    void run() {
        std::vector<Link> links;
        for (;;) {
            std::vector<pollfd> watched{{m_stopRead, POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (const Link& link : links) {
                watched.push_back({link.client, POLLIN, 0});
                watched.push_back({link.server, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), -1) < 0)
                continue;
            if (watched[0].revents)
                break;
            if (watched[1].revents & POLLIN) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectTo(m_target) : -1;
                if (server >= 0)
                    links.push_back({client, server});
                else if (client >= 0)
                    ::close(client);
            }
            // Only the links that were watched: one accepted just now has
            // no poll result yet (and no place in `watched`).
            const size_t polled = (watched.size() - 2) / 2;
            for (size_t i = 0; i < polled; ++i) {
                const short fromClient = watched[2 + 2 * i].revents;
                const short fromServer = watched[3 + 2 * i].revents;
                bool open = true;
                if (fromClient)
                    open = pass(links[i].client, links[i].server, false);
                if (open && fromServer)
                    open = pass(links[i].server, links[i].client, true);
                if (!open) {
                    ::close(links[i].client);
                    ::close(links[i].server);
                    links[i] = {-1, -1};
                }
            }
            std::erase_if(links, [](const Link& link) { return link.client < 0; });
        }
        for (const Link& link : links) {
            ::close(link.client);
            ::close(link.server);
        }
    }

    quint16 m_target;
    qint64 m_rate;
    quint16 m_port = 0;
    int m_listener = -1;
    int m_stopRead = -1;
    int m_stopWrite = -1;
    std::atomic<qint64> m_passed{0};
    std::thread m_thread;
};
