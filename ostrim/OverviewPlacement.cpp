/*
 * Finds a place for one frame next to another by arithmetic on the rectangles alone; no window is
 * touched here. The right side is tried first, then the left, then both frames centred together,
 * and without a fit the result is empty. A caller has to move the other window itself when the
 * result carries a point for it.
 */
#include "OverviewPlacement.h"

std::optional<OverviewPlacement> OverviewPlacement::Beside(const QRect& room, const QRect& window,
                                                           const QSize& wanted, const QSize& smallest,
                                                           int gap) {
    const int height = qMin(wanted.height(), room.height());
    if (height < smallest.height())
        return std::nullopt;
    const auto topFor = [&](const QRect& beside) {
        // room.bottom() is the last row inside, hence the + 1. In a room of rows 0 to 999, a
        // height of 600 beside a top of 700 gives 400.
        return qBound(room.top(), beside.top(), room.bottom() + 1 - height);
    };
    const int rightRoom = room.right() + 1 - (window.right() + 1 + gap);
    const int leftRoom = window.left() - gap - room.left();
    if (rightRoom >= smallest.width()) {
        const int width = qMin(wanted.width(), rightRoom);
        return OverviewPlacement{QRect(window.right() + 1 + gap, topFor(window), width, height),
                                 std::nullopt};
    }
    if (leftRoom >= smallest.width()) {
        const int width = qMin(wanted.width(), leftRoom);
        return OverviewPlacement{QRect(window.left() - gap - width, topFor(window), width, height),
                                 std::nullopt};
    }
    // Neither side has room: the two side by side in the middle of the screen.
    const int width = qMin(wanted.width(), room.width() - window.width() - gap);
    // The window's own height is checked too, as otherwise the upper bound for its top would lie
    // above the lower one.
    if (width < smallest.width() || window.height() > room.height())
        return std::nullopt;
    const int left = room.left() + (room.width() - (window.width() + gap + width)) / 2;
    const QPoint moved(left, qBound(room.top(), window.top(), room.bottom() + 1 - window.height()));
    const QRect movedWindow(moved, window.size());
    return OverviewPlacement{QRect(movedWindow.right() + 1 + gap, topFor(movedWindow), width, height), moved};
}
