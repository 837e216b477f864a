#pragma once

#include <QDateTime>

#include <functional>

// The local date and time as the programs see it. Tests replace the source.
namespace Clock {
QDateTime now();
void setSource(std::function<QDateTime()> source);
void resetSource();
} // namespace Clock
