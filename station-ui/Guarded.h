#pragma once

#include "Messages.h"
#include "StationError.h"

#include <exception>

// Runs the steps of one handler. A failing step ends them; its text goes to
// the error box and the program carries on. No exception crosses Qt's event
// loop.
template <typename Steps> void runGuarded(Steps&& steps) noexcept {
    try {
        steps();
    } catch (const StationError& error) {
        Messages::showError(error.text());
    } catch (const std::exception& error) {
        Messages::showError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Messages::showError(QStringLiteral("Unbekannter Fehler"));
    }
}

// Runs the steps of a worker; returns what a failing step said, or an
// empty text. Nothing thrown leaves the worker.
template <typename Steps> QString failureOf(Steps&& steps) noexcept {
    try {
        steps();
        return {};
    } catch (const StationError& error) {
        return error.text();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}
