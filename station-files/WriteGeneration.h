#pragma once

#include <QString>

#include <optional>

// A counter of the writes of ticket.ini, kept in the first 8 bytes of its write
// lock file. Every write bumps it once the new file is in place, so a reader
// learns of any write by Kalvo or Ostrim from one small read instead of a
// look at the store itself.
//
// The lock file lies in a folder that other accounts write, and any of them
// may shorten, fill or replace it: it is read with plain reads, never mapped
// (a mapped file cut short kills the reader). A counter that cannot be read
// whole is no counter: the reader then checks the store itself.
class WriteGeneration {
public:
    static constexpr qint64 Size = 8;

    // Opens the counter of an existing lock file for reading; creates nothing.
    explicit WriteGeneration(const QString& lockPath);
    ~WriteGeneration();
    WriteGeneration(const WriteGeneration&) = delete;
    WriteGeneration& operator=(const WriteGeneration&) = delete;

    // The counter as it stands now; nullopt where there is none to read.
    std::optional<quint64> current() const;

    // Writer side, on the descriptor of the held lock file. prepare() makes
    // room for the counter before anything is changed, so that bump(), after
    // the new file is in place, cannot fail for want of space.
    static int prepare(int lockFd);
    static void bump(int lockFd);

private:
    int m_fd = -1;
};
