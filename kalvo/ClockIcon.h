#pragma once

#include <QIcon>

// The 16 x 16 clock face of the clock button (red rim, white dial, blue hour
// marks, black hands) with a greyed copy for the disabled look.
QIcon ClockIcon();
