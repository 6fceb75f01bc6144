/*
 * Answers questions about locales from Qt's tables and the system locale. To name an identifier,
 * it is first cut into subtags; the language, script and region codes are then looked up in Qt and
 * joined into one English name. Callers reach all this through current(), which gives the provider
 * a test has set or else a built-in one. The mutex guards only that pointer, not the use of the
 * provider, so a replacement must outlive every reference handed out and be unset before it is
 * destroyed.
 */
#include "platform/LocaleProvider.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

namespace {

std::mutex g_overrideMutex;
LocaleProvider *g_override = nullptr;

bool isAlpha(const QString &s)
{
    // ASCII letters only, as subtags are made of these; QChar::isLetter would let other alphabets
    // through. An empty string is refused, so callers need no test of their own.
    for (QChar c : s)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return !s.isEmpty();
}

bool isDigits(const QString &s)
{
    for (QChar c : s)
        if (!(c >= u'0' && c <= u'9'))
            return false;
    return !s.isEmpty();
}

// The Qt locale an identifier names, or none when Qt does not know its language.
std::optional<QLocale::Language> knownLanguage(const QString &code)
{
    if (code.isEmpty())
        return std::nullopt;
    const QLocale::Language language = QLocale::codeToLanguage(code);
    // Qt answers AnyLanguage for a code it does not know. C is a locale without a language, so it
    // has no name to give either.
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return std::nullopt;
    return language;
}

QStringList qtIdentifiers()
{
    QStringList out;
    QSet<QString> seen;
    // Many locales share a language or a region, so repeats are dropped while the order of first
    // appearance is kept. Traditional Chinese for Taiwan offers "zh", "zh_TW", "zh_Hant" and
    // "zh_Hant_TW"; simplified Chinese for China only "zh" and "zh_CN", its script being the usual
    // one.
    const auto add = [&](const QString &id) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    };
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : all) {
        if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
            continue;
        const QString language = QLocale::languageToCode(locale.language());
        const QString region =
            locale.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(locale.territory());
        add(language);
        if (!region.isEmpty())
            add(language + u'_' + region);
        // A script is part of the name only where it is not the language's usual one.
        if (locale.script() != QLocale::AnyScript && locale.script() != QLocale(locale.language()).script()) {
            const QString script = QLocale::scriptToCode(locale.script());
            add(language + u'_' + script);
            if (!region.isEmpty())
                add(language + u'_' + script + u'_' + region);
        }
    }
    return out;
}

} // namespace

LocaleProvider &LocaleProvider::current()
{
    static LocaleProvider machine;
    std::lock_guard lock(g_overrideMutex);
    return g_override ? *g_override : machine;
}

void LocaleProvider::setCurrentForTesting(LocaleProvider *provider)
{
    std::lock_guard lock(g_overrideMutex);
    g_override = provider;
}

QStringList LocaleProvider::preferredLanguages() const
{
    return QLocale::system().uiLanguages();
}

QString LocaleProvider::currentIdentifier() const
{
    return QLocale::system().name();
}

QString LocaleProvider::currentLanguageCode() const
{
    const QLocale::Language language = QLocale::system().language();
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return {};
    return QLocale::languageToCode(language);
}

QStringList LocaleProvider::availableIdentifiers() const
{
    // Built on the first call and kept, since walking all of Qt's locales is costly and its table
    // does not change while the process runs.
    static const QStringList identifiers = qtIdentifiers();
    return identifiers;
}

std::optional<QString> LocaleProvider::displayName(const QString &identifier) const
{
    const Parts p = parts(identifier);
    const auto language = knownLanguage(p.language);
    if (!language)
        return std::nullopt;
    // Only an unknown language leaves the identifier without a name; script or region codes that
    // Qt does not know appear as written. "en_US_POSIX" gives "English (United States, POSIX)",
    // and "fr" plain "French".
    QStringList details;
    if (!p.script.isEmpty()) {
        const QLocale::Script script = QLocale::codeToScript(p.script);
        details.append(script == QLocale::AnyScript ? p.script : QLocale::scriptToString(script));
    }
    if (!p.region.isEmpty()) {
        const QLocale::Territory territory = QLocale::codeToTerritory(p.region);
        details.append(territory == QLocale::AnyTerritory ? p.region : QLocale::territoryToString(territory));
    }
    if (!p.variant.isEmpty())
        details.append(p.variant);
    QString name = QLocale::languageToString(*language);
    if (!details.isEmpty())
        name += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + u')';
    return name;
}

std::optional<QString> LocaleProvider::posixName(const QString &identifier) const
{
    // Qt's names are the English ones, which is what "en_US_POSIX" gives.
    return displayName(identifier);
}

LocaleProvider::Parts LocaleProvider::parts(const QString &identifier)
{
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    const QStringList tokens = identifier.split(separators);
    Parts p;
    // Without a language of two to eight letters nothing else is examined, and every part comes
    // back empty.
    if (tokens.isEmpty() || !isAlpha(tokens.first()) || tokens.first().size() < 2 || tokens.first().size() > 8)
        return p;
    p.language = tokens.first();
    // From here `i` moves on only when a token is accepted, so an absent part does not shift the
    // later ones. In "es-419" the script test fails on "419", which is then taken as the region.
    // In "en_POSIX" the second token fits neither test and becomes the variant.
    qsizetype i = 1;
    if (i < tokens.size() && tokens.at(i).size() == 4 && isAlpha(tokens.at(i)))
        p.script = tokens.at(i++);
    if (i < tokens.size()) {
        const QString &t = tokens.at(i);
        if ((t.size() == 2 && isAlpha(t)) || (t.size() == 3 && isDigits(t)))
            p.region = tokens.at(i++);
        else if (t.isEmpty() && i + 1 < tokens.size())
            ++i; // "en__POSIX": no region, a variant follows
    }
    // The remaining tokens are joined with "_" whatever separated them before: "de-DE-1901-x" has
    // the variant "1901_x".
    if (i < tokens.size())
        p.variant = tokens.mid(i).join(u'_');
    return p;
}
