#pragma once

// A locale provider of fixed lists, for tests of the language-folder search.

#include "platform/HostFixtures.h"
#include "platform/LocaleProvider.h"

#include <QMap>

class FixedLocaleProvider : public LocaleProvider
{
public:
    QStringList preferred{QStringLiteral("en-US")};
    QString identifier = QStringLiteral("en_US");
    QString languageCode = QStringLiteral("en");
    QStringList available;
    QMap<QString, QString> names;      // in the current locale
    QMap<QString, QString> posixNames; // in "en_US_POSIX"

    QStringList preferredLanguages() const override { return preferred; }
    QString currentIdentifier() const override { return identifier; }
    QString currentLanguageCode() const override { return languageCode; }
    QStringList availableIdentifiers() const override { return available; }
    std::optional<QString> displayName(const QString &id) const override
    {
        return names.contains(id) ? std::optional<QString>(names.value(id)) : std::nullopt;
    }
    std::optional<QString> posixName(const QString &id) const override
    {
        return posixNames.contains(id) ? std::optional<QString>(posixNames.value(id)) : std::nullopt;
    }
};

// Makes a provider the process-wide one for a scope.
using ScopedLocaleProvider = hostfixtures::ScopedCurrent<LocaleProvider>;
