#pragma once

#include <QString>

#include <optional>

// Who holds the flock on the file of a descriptor, as the system lists the
// locks (/proc/locks). Nothing where the holder is not to be seen (gone
// meanwhile, in another process namespace, or on another computer).
struct LockHolder {
    qint64 pid = 0;
    QString program; // the process's name as the system keeps it (15 bytes at most)
    QString account;

    // " (Prozess 1234 „kalvo“ des Kontos operator)"
    QString text() const;
};

std::optional<LockHolder> FindLockHolder(int fd);

// FindLockHolder(fd)'s text, or an empty text.
QString LockHolderText(int fd);
