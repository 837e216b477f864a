#pragma once

#include <QString>

// Who holds the flock on the file of a descriptor, as the system lists the
// locks (/proc/locks): " (Prozess 1234 „kalvo“ des Kontos operator)", or an
// empty text where the holder is not to be seen (gone meanwhile, or in
// another process namespace).
QString LockHolderText(int fd);
