#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates in one fixed pattern, in the user's locale and time zone.
class DateFormatter
{
public:
    explicit DateFormatter(QString pattern) : m_pattern(std::move(pattern)) {}
    const QString &dateFormat() const { return m_pattern; }
    QString string(const QDateTime &date) const { return QLocale().toString(date.toLocalTime(), m_pattern); }

private:
    QString m_pattern;
};
