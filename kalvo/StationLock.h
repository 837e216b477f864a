#pragma once

#include <QString>

// One Kalvo per counter store: a second station on the same ticket.ini would
// count on from its own memory and issue every number twice. The lock is an
// flock on ticket.ini.kalvo beside the store, held for the whole run and
// released by the system when the program ends, however it ends.
class StationLock {
public:
    explicit StationLock(const QString& iniPath);
    ~StationLock();
    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;

    // False only when another running Kalvo holds the store. Where the lock
    // file cannot be made (a folder that may not be written), the store
    // cannot be written either, so no number can be issued twice.
    bool acquired() const { return !m_heldElsewhere; }

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
};
