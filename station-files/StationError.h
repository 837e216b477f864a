#pragma once

#include <QString>

#include <exception>

// The one error type of the station data: carries the German text that the
// programs show to the operator as it stands.
class StationError : public std::exception {
public:
    explicit StationError(QString text)
        : m_text(std::move(text))
        , m_utf8(m_text.toUtf8()) {}

    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};
