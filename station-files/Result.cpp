#include "Result.h"

#include <exception>

QString CaughtErrorText() noexcept {
    try {
        throw;
    } catch (const StationError& error) {
        return error.text();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}
