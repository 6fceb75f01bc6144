#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// A screen whose texts can be re-applied after a change of language.
class SwitchLanguageProtocol
{
public:
    virtual ~SwitchLanguageProtocol() = default;
    virtual void SwitchLanguage() = 0;
};

// The interface texts and the user's choice of language. A text key is an
// English text looked up in the strings table "English" of the chosen
// language folder ("<code>.lproj/English.strings", an XML property list);
// a key the table lacks shows as itself.
class SwitchLanguageService
{
public:
    SwitchLanguageService() = delete;

    struct Language {
        QString code;
        QString title; // the language menu's title, in the language itself
    };
    // The opened strings table of one language.
    struct StringsTable {
        QString code;
        QHash<QString, QString> entries;
    };

    // The eleven languages, in the order the language menu maps titles to codes.
    static const QList<Language> &languages();
    static bool isSupported(const QString &code);

    // "<File Name>SwitchLanguageService", the user-defaults key of the choice.
    static QString LocalLanguageKey();
    // "<File Name>changeLanguage", posted after every change of language.
    static QString changeLanguageNotificationName();

    static QString getLocalString(const QString &str);
    // The stored choice, or the language detected from the system (not stored).
    static QString getCurrentLanguage();
    static void initUserLanguage();
    static void setUserLanguage(const QString &language);
    // Stores the language and tells every observer, synchronously.
    static void changeLanguage(const QString &language);
    // The stored choice when it is a text naming one of the eleven languages.
    static std::optional<QString> userLanguage();
    static std::shared_ptr<const StringsTable> getBundle();

    // The first preferred language decides: en, ja, fr, de, ko, nl, pl, ru
    // and it are kept; everything else (Spanish and Chinese included) is "en".
    static QString detectLanguage(const QStringList &preferredLanguages);

    // Tests: the system's preferred languages, and a fresh start.
    static void setPreferredLanguagesForTesting(std::optional<QStringList> languages);
    static void resetForTesting();
};
