#pragma once

#include <QString>

// One Kalvo per counter store: a second station on the same ticket.ini would
// count on from its own memory and issue every number twice. The lock is an
// flock on ticket.ini.kalvo beside the store (beside its target, where the
// store is a link), held from the moment it is taken to the end of the run
// and released by the system when the program ends, however it ends.
class StationLock {
public:
    // Tries to take the lock at once.
    explicit StationLock(const QString& iniPath);
    ~StationLock();
    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // False only when another running Kalvo held the store at the last try.
    bool acquired() const { return !m_heldElsewhere; }

    // Takes the lock unless this Kalvo holds it already; true when it was
    // taken just now. Raises StationError with busyText() while another Kalvo
    // holds it, and the store's write error where the lock file cannot be
    // made (a folder that may not be written: no number can be stored then).
    bool ensureHeld();

    // The refusal while another program holds the lock file.
    static QString busyText(const QString& lockPath);
    QString busyText() const { return busyText(m_lockPath); }

private:
    bool tryTake();

    QString m_iniPath;
    QString m_lockPath;
    int m_fd = -1;
    int m_refusal = 0;   // DurableFile::ForeignLink where the store's link is refused
    int m_openError = 0; // of the last try to open the lock file
    bool m_heldElsewhere = false;
};
