#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The locale services the language-folder search asks: the locales the
// system knows, the user's preferred languages, the current locale, and the
// names of locale identifiers. Identifiers are written with "_" ("zh_Hans_CN",
// "en_US_POSIX"); preferred languages with "-" ("zh-Hans-CN").
//
// The Linux backend asks Qt (QLocale::uiLanguages, QLocale::system and Qt's
// locale table). Qt names languages in English only, so a "name in the
// current locale" is the English name; those names only order lists.
// Tests replace current() with a provider of fixed lists.
class LocaleProvider
{
public:
    // The subtags of an identifier, each empty when absent.
    struct Parts {
        QString language;
        QString script;
        QString region;
        QString variant;
    };

    LocaleProvider() = default;
    virtual ~LocaleProvider() = default;
    LocaleProvider(const LocaleProvider &) = delete;
    LocaleProvider &operator=(const LocaleProvider &) = delete;

    static LocaleProvider &current();
    static void setCurrentForTesting(LocaleProvider *provider);

    virtual QStringList preferredLanguages() const;
    virtual QString currentIdentifier() const;
    // Empty when the current locale has none.
    virtual QString currentLanguageCode() const;
    virtual QStringList availableIdentifiers() const;
    // The identifier's name in the current locale; none when it has none.
    virtual std::optional<QString> displayName(const QString &identifier) const;
    // The identifier's name in the "en_US_POSIX" locale ("fr" -> "French");
    // none when it has none.
    virtual std::optional<QString> posixName(const QString &identifier) const;

    // Splits at "_" and "-": language, then a four-letter script, then a
    // two-letter or three-digit region, and whatever follows as the variant.
    static Parts parts(const QString &identifier);
};
