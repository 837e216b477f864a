#pragma once

#include <QPoint>
#include <QString>

// Which of this account's running Ostrims this is: 0 for the first, 1 for
// a second started while the first runs, and so on (the lowest number that
// no running one holds). A second Ostrim opens its window that many steps
// down and to the right of the first, so that it does not hide under it.
//
// Each number is an flock on a file in the account's own runtime folder
// (XDG_RUNTIME_DIR, only the account may enter it), held until the process
// ends; the same process always gets the same number.
int InstanceSlot(const QString& program);

// Where the window of that slot goes, from where the first one goes.
QPoint SlotOffset(int slot);
