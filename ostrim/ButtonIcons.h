#pragma once

#include <QIcon>

// 16 x 16 pictures for the picture buttons of the evaluation window.
QIcon PrinterIcon();
QIcon QuestionMarkIcon();
QIcon ChartIcon();
// Ostrim's own picture, for its windows and the desktop's task list.
QIcon OstrimIcon();
