#pragma once

#include "StationError.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// The text of the exception being handled, for the user as it stands: a
// StationError's German text, another exception's what(), or "Unbekannter
// Fehler". Only inside a catch block. The one way from an exception to a
// message, whoever catches.
QString CaughtErrorText() noexcept;

// What a piece of work gives back: its value, or why it failed, in words.
// The value is there only where the work succeeded, so a caller cannot take
// a result and drop its error (as a read or save of qBittorrent's Utils::IO
// returns its result or its error, never a code a caller may ignore).
template <typename T> class [[nodiscard]] Result {
public:
    static Result success(T value) { return Result(std::move(value), QString()); }
    static Result failure(QString error) { return Result(std::nullopt, std::move(error)); }

    bool ok() const noexcept { return m_value.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    // Only where ok().
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    // Empty where ok().
    const QString& error() const noexcept { return m_error; }

private:
    Result(std::optional<T> value, QString error)
        : m_value(std::move(value))
        , m_error(std::move(error)) {}

    std::optional<T> m_value;
    QString m_error;
};

template <> class [[nodiscard]] Result<void> {
public:
    static Result success() { return Result(QString(), true); }
    static Result failure(QString error) { return Result(std::move(error), false); }

    bool ok() const noexcept { return m_ok; }
    explicit operator bool() const noexcept { return ok(); }
    const QString& error() const noexcept { return m_error; }

private:
    Result(QString error, bool ok)
        : m_error(std::move(error))
        , m_ok(ok) {}

    QString m_error;
    bool m_ok;
};

// Runs the work and gives back its value or, whatever it threw, the text of
// why it failed. Nothing thrown leaves it.
template <typename Work>
auto Attempt(Work&& work) noexcept -> Result<std::decay_t<std::invoke_result_t<Work&>>> {
    using Value = std::decay_t<std::invoke_result_t<Work&>>;
    try {
        if constexpr (std::is_void_v<Value>) {
            work();
            return Result<void>::success();
        } else {
            return Result<Value>::success(work());
        }
    } catch (...) {
        return Result<Value>::failure(CaughtErrorText());
    }
}
