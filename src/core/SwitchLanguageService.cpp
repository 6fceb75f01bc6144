/*
 * Keeps the chosen interface language in the user defaults and its strings table in memory, and
 * translates texts through that table. A choice passes from detection or the caller through
 * storeCode to the defaults, then openTable reads the matching file and the result replaces
 * g_bundle. getLocalString loads the table on first need, so no earlier call to initUserLanguage
 * is required. One mutex guards the two shared variables and is held just to copy or replace them,
 * not during file reads.
 */
#include "core/SwitchLanguageService.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/NotificationCenter.h"
#include "core/PropertyList.h"
#include "core/UserDefaults.h"

#include <QLocale>

#include <mutex>

namespace {

std::mutex g_mutex;
// Null until a table has been opened, and again when opening fails. A change of language swaps the
// pointer and leaves the old table untouched.
std::shared_ptr<const SwitchLanguageService::StringsTable> g_bundle;
// Without a value the system is asked; an empty list is a value too and leads detectLanguage to
// "en".
std::optional<QStringList> g_preferredForTesting;

QStringList preferredLanguages()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_preferredForTesting)
            return *g_preferredForTesting;
    }
    return QLocale::system().uiLanguages();
}

std::shared_ptr<const SwitchLanguageService::StringsTable> openTable(const QString &code)
{
    // Only the eleven codes name a folder: a stored text never becomes a path.
    if (!SwitchLanguageService::isSupported(code))
        return nullptr;
    const QString path =
        Bundle::main().pathForResource(QStringLiteral("English"), QStringLiteral("strings"), QString(), code);
    if (path.isEmpty())
        return nullptr;
    const auto root = PropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return nullptr;
    // Filled while still private to this call, then shared as const, so readers need no lock for
    // the entries.
    auto table = std::make_shared<SwitchLanguageService::StringsTable>();
    table->code = code;
    const QVariantMap map = root->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            table->entries.insert(it.key(), it.value().toString());
    }
    return table;
}

void storeCode(const QString &code)
{
    auto defaults = UserDefaults::standard();
    defaults->setValue(SwitchLanguageService::LocalLanguageKey(), code);
    defaults->sync();
}

} // namespace

const QList<SwitchLanguageService::Language> &SwitchLanguageService::languages()
{
    static const QList<Language> list = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("zh-Hant"), QStringLiteral("繁體中文")},
        {QStringLiteral("it"), QStringLiteral("lingua italiana")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("ru"), QStringLiteral("русский")},
    };
    return list;
}

// Compares the whole code, case included: "zh-Hant" passes, "zh" and "EN" do not.
bool SwitchLanguageService::isSupported(const QString &code)
{
    for (const Language &l : languages())
        if (l.code == code)
            return true;
    return false;
}

QString SwitchLanguageService::LocalLanguageKey()
{
    return AppModuleService::fileName() + QStringLiteral("SwitchLanguageService");
}

QString SwitchLanguageService::changeLanguageNotificationName()
{
    return AppModuleService::fileName() + QStringLiteral("changeLanguage");
}

QString SwitchLanguageService::detectLanguage(const QStringList &preferredLanguages)
{
    if (preferredLanguages.isEmpty())
        return QStringLiteral("en");
    const QString first = preferredLanguages.first();
    // The prefix lets regional names match: "de-AT" gives "de", while "zh-Hant-TW" gives "en".
    // Later entries of the preferred list are not tried, so "sv", "de" gives "en".
    static const std::pair<const char *, const char *> prefixes[] = {
        {"en", "en"}, {"ja", "ja"}, {"es", "en"}, {"fr", "fr"}, {"de", "de"}, {"zh", "en"},
        {"ko", "ko"}, {"nl", "nl"}, {"pl", "pl"}, {"ru", "ru"}, {"it", "it"},
    };
    for (const auto &[prefix, code] : prefixes)
        if (first.startsWith(QLatin1String(prefix)))
            return QLatin1String(code);
    return QStringLiteral("en");
}

std::optional<QString> SwitchLanguageService::userLanguage()
{
    const QVariant stored = UserDefaults::standard()->value(LocalLanguageKey());
    // A value of another type or an unlisted code counts as no choice, which lets initUserLanguage
    // detect and store a new one.
    if (stored.typeId() != QMetaType::QString || !isSupported(stored.toString()))
        return std::nullopt;
    return stored.toString();
}

QString SwitchLanguageService::getCurrentLanguage()
{
    if (const auto stored = userLanguage())
        return *stored;
    return detectLanguage(preferredLanguages());
}

void SwitchLanguageService::initUserLanguage()
{
    QString code;
    if (const auto stored = userLanguage()) {
        code = *stored;
    } else {
        code = detectLanguage(preferredLanguages());
        // Storing the detected code fixes it: later changes of the system's languages no longer
        // alter the result.
        storeCode(code);
    }
    // Opened before the lock is taken, so other threads can go on reading texts meanwhile.
    // preferredLanguages above locks the same non-recursive mutex, so it must not be called with
    // the lock held either.
    auto table = openTable(code);
    std::lock_guard lock(g_mutex);
    g_bundle = std::move(table);
}

void SwitchLanguageService::setUserLanguage(const QString &language)
{
    if (!isSupported(language))
        return;
    const QVariant stored = UserDefaults::standard()->value(LocalLanguageKey());
    // No table is opened here; if none is loaded yet, getLocalString does it later.
    if (stored.typeId() == QMetaType::QString && stored.toString() == language)
        return;
    storeCode(language);
    auto table = openTable(language);
    std::lock_guard lock(g_mutex);
    g_bundle = std::move(table);
}

void SwitchLanguageService::changeLanguage(const QString &language)
{
    setUserLanguage(language);
    // Posted after the new table is in place, so observers that fetch their texts again get the
    // new language.
    NotificationCenter::defaultCenter().post(changeLanguageNotificationName());
}

std::shared_ptr<const SwitchLanguageService::StringsTable> SwitchLanguageService::getBundle()
{
    // The caller's copy keeps its table alive even if another thread swaps the language right
    // after.
    std::lock_guard lock(g_mutex);
    return g_bundle;
}

QString SwitchLanguageService::getLocalString(const QString &str)
{
    auto table = getBundle();
    if (!table) {
        initUserLanguage();
        table = getBundle();
    }
    // Still null when the language's file is absent or unreadable: the key is shown, and the next
    // call tries to open the file again.
    if (!table)
        return str;
    const auto it = table->entries.constFind(str);
    return it == table->entries.constEnd() ? str : it.value();
}

void SwitchLanguageService::setPreferredLanguagesForTesting(std::optional<QStringList> languages)
{
    std::lock_guard lock(g_mutex);
    g_preferredForTesting = std::move(languages);
}

void SwitchLanguageService::resetForTesting()
{
    std::lock_guard lock(g_mutex);
    // Drops just the loaded table; the stored choice and the preferred languages set for tests
    // stay.
    g_bundle.reset();
}
