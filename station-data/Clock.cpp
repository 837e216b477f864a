/*
 * Gives the system's local time unless another source has been set.
 */
#include "Clock.h"

namespace {
std::function<QDateTime()>& source() {
    // Built at first use; empty means the system clock.
    static std::function<QDateTime()> current;
    return current;
}
} // namespace

QDateTime Clock::now() {
    return source() ? source()() : QDateTime::currentDateTime();
}

void Clock::setSource(std::function<QDateTime()> newSource) {
    source() = std::move(newSource);
}

void Clock::resetSource() {
    source() = nullptr;
}
