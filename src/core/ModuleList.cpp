// The first-generation module list of AppModuleService.
#include "core/AppModuleService.h"

#include "core/Bundle.h"
#include "core/CheckMarks.h"
#include "core/Modules.h"
#include "core/OrderlyStop.h"
#include "core/PlistInteger.h"
#include "core/PropertyList.h"
#include "core/Service.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Carries the text of a fault from the helpers below to the public functions that catch it:
// parseModules hands it to its caller, the two format functions stop the program with it.
struct ListError {
    QString text;
};

QVariantMap dictionary(const QVariant &v, const QString &where)
{
    if (v.typeId() != QMetaType::QVariantMap)
        throw ListError{where + QStringLiteral(" is not a dictionary")};
    return v.toMap();
}

// A missing key yields an invalid QVariant, whose type is not a string either, so the one type
// check covers both faults. An empty string passes.
QString requiredText(const QVariantMap &m, const char *key, const QString &where)
{
    const QVariant v = m.value(QLatin1String(key));
    if (v.typeId() != QMetaType::QString)
        throw ListError{where + QStringLiteral(": the key \"%1\" is missing or not a string").arg(QLatin1String(key))};
    return v.toString();
}

// Unlike requiredText, a missing or wrongly typed value is no fault here: a "size" written as a
// string simply reads as the fallback.
qint64 integerOr(const QVariantMap &m, const char *key, qint64 fallback)
{
    const QVariant v = m.value(QLatin1String(key));
    return isPlistInteger(v) ? v.toLongLong() : fallback;
}

// The long form of a root. All three keys are mandatory, and the home folder is expanded in "url"
// before the FolderUrl is built.
FolderUrl rootFromDictionary(const QVariantMap &m, const QString &where)
{
    const QString url = requiredText(m, "url", where);
    const QString type = requiredText(m, "type", where);
    const QVariant checked = m.value(QStringLiteral("checked"));
    if (!isPlistInteger(checked))
        throw ListError{where + QStringLiteral(": the key \"checked\" is missing or not an integer")};
    return FolderUrl(AppModuleService::updateModuleURL(url), type, checked.toLongLong());
}

// A root is either a bare URL string or a dictionary with "url", "type" and "checked". Any other
// type gives a FolderUrl of a null string instead of a fault; only a malformed dictionary throws.
FolderUrl rootFormat(const QVariant &value, const QString &where)
{
    if (value.typeId() == QMetaType::QString)
        return FolderUrl(AppModuleService::updateModuleURL(value.toString()));
    if (value.typeId() == QMetaType::QVariantMap)
        return rootFromDictionary(value.toMap(), where);
    return FolderUrl(QString());
}

// The list must be of one form throughout. Two strings give two roots, two dictionaries give two
// roots, but a string beside a dictionary gives none, without a fault. A value that is not an
// array counts as an empty list.
QList<FolderUrl> rootsFormat(const QVariant &value, const QString &where)
{
    const QVariantList list = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
    QList<FolderUrl> roots;
    // True for an empty list as well, which therefore returns here with no roots.
    if (std::all_of(list.begin(), list.end(), [](const QVariant &v) { return v.typeId() == QMetaType::QString; })) {
        for (const QVariant &v : list)
            roots.append(FolderUrl(AppModuleService::updateModuleURL(v.toString())));
        return roots;
    }
    if (std::all_of(list.begin(), list.end(), [](const QVariant &v) { return v.typeId() == QMetaType::QVariantMap; })) {
        for (qsizetype i = 0; i < list.size(); ++i)
            roots.append(rootFromDictionary(list.at(i).toMap(), where + QStringLiteral(", root %1").arg(i)));
        return roots;
    }
    return {};
}

// The mutex lets one thread at a time load or reset the list; the pointer stays null until a fully
// parsed list is published through it.
std::mutex g_loadMutex;
std::atomic<QList<Module> *> g_modules{nullptr};

// Finds a category by position, or returns null when an index is out of range or the module has no
// categories. The pointer leads into the shared list itself, so writes through it are lasting; it
// must not be kept across a change to the list or a reset. The call loads the list if that has not
// happened yet.
Category *category(qint64 moduleIndex, qint64 categoryIndex)
{
    QList<Module> &modules = AppModuleService::appModules();
    if (moduleIndex < 0 || moduleIndex >= modules.size())
        return nullptr;
    auto &cats = modules[moduleIndex].categories;
    if (!cats || categoryIndex < 0 || categoryIndex >= cats->size())
        return nullptr;
    return &(*cats)[categoryIndex];
}

} // namespace

// The first fault anywhere leaves all the loops by exception, so the caller gets a complete list
// or nothing, never a partial one. On success `error` is not touched.
std::optional<QList<Module>> AppModuleService::parseModules(const QVariant &root, QString *error)
{
    try {
        if (root.typeId() != QMetaType::QVariantList)
            throw ListError{QStringLiteral("the root is not an array")};
        const QVariantList list = root.toList();
        QList<Module> modules;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("module %1").arg(i);
            const QVariantMap m = dictionary(list.at(i), where);
            const QVariant cats = m.value(QStringLiteral("categories"));
            // Categories are optional where "features" is mandatory: a missing or wrongly typed
            // value becomes an empty list. The member is still set below, so a parsed module holds
            // an empty list and not an absent one.
            const QVariantList categoryList = cats.typeId() == QMetaType::QVariantList ? cats.toList() : QVariantList();
            Module module;
            module.title = requiredText(m, "title", where);
            module.image = requiredText(m, "image", where);
            module.tab = requiredText(m, "tab", where);
            module.description = requiredText(m, "description", where);
            const QVariant features = m.value(QStringLiteral("features"));
            if (features.typeId() != QMetaType::QVariantList)
                throw ListError{where + QStringLiteral(": the key \"features\" is missing or not an array")};
            const QVariantList featureList = features.toList();
            for (qsizetype f = 0; f < featureList.size(); ++f) {
                const QString fw = where + QStringLiteral(", feature %1").arg(f);
                const QVariantMap fm = dictionary(featureList.at(f), fw);
                module.features.append(Feature{requiredText(fm, "image", fw), requiredText(fm, "description", fw)});
            }
            QList<Category> categories;
            for (qsizetype c = 0; c < categoryList.size(); ++c) {
                const QString cw = where + QStringLiteral(", category %1").arg(c);
                const QVariantMap cm = dictionary(categoryList.at(c), cw);
                Category category;
                category.title = requiredText(cm, "title", cw);
                category.image = requiredText(cm, "image", cw);
                category.size = integerOr(cm, "size", 0);
                category.description = requiredText(cm, "description", cw);
                category.url = rootFormat(cm.value(QStringLiteral("url"), QString()), cw);
                category.urls = rootsFormat(cm.value(QStringLiteral("urls")), cw);
                const QVariant type = cm.value(QStringLiteral("type"));
                category.type = type.typeId() == QMetaType::QString ? type.toString() : QStringLiteral("Folder");
                category.state = integerOr(cm, "state", 0);
                categories.append(category);
            }
            module.categories = categories;
            modules.append(module);
        }
        return modules;
    } catch (const ListError &e) {
        if (error)
            *error = e.text;
        return std::nullopt;
    }
}

// Hands out the one shared list by reference, loading it on the first call; changes made through
// the reference are seen by later callers. A missing, unreadable or broken resource ends in
// orderlyStop. The mutex covers loading only.
QList<Module> &AppModuleService::appModules()
{
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished list behind it.
    if (QList<Module> *loaded = g_modules.load(std::memory_order_acquire))
        return *loaded;
    std::lock_guard lock(g_loadMutex);
    // Another thread may have finished loading while this one waited for the lock. Relaxed order
    // is enough because the mutex already orders the two threads.
    if (QList<Module> *loaded = g_modules.load(std::memory_order_relaxed))
        return *loaded;
    {
        const QString name = fileName() + QStringLiteral("Modules");
        const QString path = Bundle::main().pathForResource(name, QStringLiteral("plist"));
        if (path.isEmpty())
            zentidy::orderlyStop(
                QStringLiteral("the module list \"%1.plist\" is not in the application bundle").arg(name));
        const std::optional<QVariant> root = PropertyList::readFile(path);
        if (!root)
            zentidy::orderlyStop(QStringLiteral("the module list \"%1\" is not a readable property list").arg(path));
        QString error;
        auto modules = parseModules(*root, &error);
        if (!modules)
            zentidy::orderlyStop(QStringLiteral("the module list \"%1\" is broken: %2").arg(path, error));
        g_modules.store(new QList<Module>(std::move(*modules)), std::memory_order_release);
    }
    return *g_modules.load(std::memory_order_relaxed);
}

// Frees the list, so no reference from appModules may still be in use. The next appModules call
// reads the resource again.
void AppModuleService::resetModulesForTesting()
{
    std::lock_guard lock(g_loadMutex);
    delete g_modules.exchange(nullptr);
}

QString AppModuleService::updateModuleURL(const QString &text)
{
    return Modules::updateModuleURL(text);
}

// Only a malformed dictionary reaches the catch. No value is returned after it, so orderlyStop
// must not come back.
FolderUrl AppModuleService::updateModuleURLFormat(const QVariant &value)
{
    try {
        return rootFormat(value, QStringLiteral("a module-list root"));
    } catch (const ListError &e) {
        zentidy::orderlyStop(e.text);
    }
}

// Stops the program for a malformed dictionary in an all-dictionary list; a mixed list just yields
// no roots.
QList<FolderUrl> AppModuleService::updateModuleURLsFormat(const QVariant &value)
{
    try {
        return rootsFormat(value, QStringLiteral("a module-list root list"));
    } catch (const ListError &e) {
        zentidy::orderlyStop(e.text);
    }
}

// Modules::calculateParentState uses the same template on another field, so a change to the rule
// in checkmarks affects both models.
qint64 AppModuleService::calculateParentState(const QList<FolderInfoRef> &files)
{
    return checkmarks::parentState<&FolderInfo::checked>(files);
}

// Works on the category inside the shared list, so the next size calculation sees the new marks.
// An index that finds no category changes nothing.
void AppModuleService::updateState(qint64 state, qint64 moduleIndex, qint64 categoryIndex,
                                   std::optional<qint64> fileIndex, std::optional<qint64> childrenIndex)
{
    if (Category *c = category(moduleIndex, categoryIndex))
        checkmarks::update<&FolderInfo::checked>(state, c->state, c->files, fileIndex, childrenIndex);
}

namespace {

// Adds up what is marked. With a marked item of 100 bytes, and a mixed item whose children are 30
// bytes (marked) and 50 bytes (unmarked), the result is {130, 2}. An unknown module or one without
// categories gives {0, 0}.
std::pair<qint64, qint64> selectedBytesAndItems(qint64 moduleIndex)
{
    QList<Module> &modules = AppModuleService::appModules();
    if (moduleIndex < 0 || moduleIndex >= modules.size() || !modules.at(moduleIndex).categories)
        return {0, 0};
    qint64 bytes = 0;
    qint64 items = 0;
    for (const Category &c : *modules.at(moduleIndex).categories) {
        // An unmarked category is left out whole, whatever marks its items carry.
        if (c.state == 0)
            continue;
        for (const FolderInfoRef &node : c.files) {
            // A fully marked item counts once with its own size. Its children are not visited, or
            // their bytes would be added a second time.
            if (node->checked == 1) {
                bytes += node->size;
                ++items;
            } else if (node->checked == -1) {
                // Descent ends at this level: a child counts only when its own mark is 1, so a
                // mixed child adds nothing.
                for (const FolderInfoRef &child : node->children) {
                    if (child->checked == 1) {
                        bytes += child->size;
                        ++items;
                    }
                }
            }
        }
    }
    return {bytes, items};
}

} // namespace

// Gives the size in units of 1024 * 1024 bytes: 3145728 bytes come out as 3.0.
std::pair<double, qint64> AppModuleService::calculateModuleSizeAndNumber(qint64 moduleIndex)
{
    const auto [bytes, items] = selectedBytesAndItems(moduleIndex);
    return {double(bytes) / 1024.0 / 1024.0, items};
}

// The same totals with the size left in bytes.
std::pair<qint64, qint64> Services::calculateModuleSizeAndNumber(qint64 moduleIndex)
{
    return selectedBytesAndItems(moduleIndex);
}
