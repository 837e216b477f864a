#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where the overview opens: beside the evaluation window, so that its date
// fields stay in sight, on the side where the screen has room; narrower down
// to its smallest where it must; and where neither side has room for it,
// with the evaluation window moved over so that the two stand side by side.
// All rectangles are frames (what the screen shows of a window, border
// included).
struct OverviewPlacement {
    QRect overview;               // where the overview's frame goes
    std::optional<QPoint> window; // where the evaluation window's frame moves to, if it must

    static std::optional<OverviewPlacement> Beside(const QRect& room, const QRect& window,
                                                   const QSize& wanted, const QSize& smallest, int gap = 8);
};
