#pragma once

#include "LockHolder.h"

#include <QString>

#include <optional>

// One Kalvo per counter store: two stations on the same ticket.ini would
// stand side by side, each showing its own numbers. The lock is an flock on
// the station's folder itself (the folder of the store's target, where the
// store is a link): a folder that no member of the station's group can
// remove or replace, unlike a lock file in it. It is held from the moment it
// is taken to the end of the run and released by the system when the program
// ends, however it ends. Each issue reads its number from the files under the
// store's own lock, so even two stations that do not see each other's lock
// (two PCs on one network folder) hand out distinct numbers.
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
    // holds it, and the store's write error where the folder cannot be
    // opened (a folder that is not there yet, say).
    bool ensureHeld();

    // The refusal while another program holds the station's folder, with
    // that program's process and account where the system shows them. It
    // says that Kalvo is open already only where the holder is Kalvo.
    QString busyText() const;

    // For tests: this program stands for a station on another computer, which
    // does not see the lock on the folder (a network folder whose server does
    // not pass locks on); it takes the station without it.
    static void setOnAnotherComputerForTesting(bool another);

private:
    bool tryTake();

    QString m_iniPath;
    QString m_lockPath;                 // the folder; the refused link where m_refusal
    std::optional<LockHolder> m_holder; // who held it at the last try, where to be seen
    int m_fd = -1;
    int m_refusal = 0;   // SharedFolder::ForeignLink where the store's link is refused
    int m_openError = 0; // of the last try to open the folder
    bool m_heldElsewhere = false;
};
