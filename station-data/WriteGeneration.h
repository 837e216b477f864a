#pragma once

#include <QString>

// A counter of the writes of ticket.ini, kept in the first 8 bytes of its write
// lock file. Every write bumps it once the new file is in place, so a reader
// that mapped the lock file learns of any write by Kalvo or Ostrim with one
// memory read instead of a system call. The lock file is never removed or
// replaced, so a mapping stays valid.
class WriteGeneration {
public:
    static constexpr qint64 Size = 8;

    // Maps the counter of an existing lock file for reading; creates nothing.
    explicit WriteGeneration(const QString& lockPath);
    ~WriteGeneration();
    WriteGeneration(const WriteGeneration&) = delete;
    WriteGeneration& operator=(const WriteGeneration&) = delete;

    bool valid() const { return m_counter != nullptr; }
    quint64 current() const { return __atomic_load_n(m_counter, __ATOMIC_ACQUIRE); }

    // Writer side, on the descriptor of the held lock file. prepare() makes
    // room for the counter before anything is changed, so that bump(), after
    // the new file is in place, cannot fail for want of space.
    static int prepare(int lockFd);
    static void bump(int lockFd);

private:
    const quint64* m_counter = nullptr;
};
