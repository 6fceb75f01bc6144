/*
 * Turns the feature-registry property list into a tree of modules, features and categories, keeps
 * it for the whole process and applies check marks to it. Loading finds the resource in the
 * bundle, reads it and hands it to the parser, which gives up on the first schema fault but only
 * leaves out a root with an unusable URL. The loaded list sits behind a mutex and a flag; callers
 * receive a copy of the list whose elements point to the same module records. Mark changes are
 * delegated to the checkmarks templates, and the window forms then write a single category mark
 * back to the window.
 */
#include "core/Modules.h"

#include "core/AppModuleService.h"
#include "core/CheckMarks.h"
#include "core/Bundle.h"
#include "core/CleanWindowControllerProtocol.h"
#include "core/FolderInfo.h"
#include "core/OrderlyStop.h"
#include "core/PlistInteger.h"
#include "core/PropertyList.h"
#include "core/Service.h"

#include <QDebug>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Thrown while an entry is being read and caught in Modules::parse, which turns it into the
// caller's error text.
struct SchemaError {
    QString text;
};

// Reads mandatory and optional values of one entry, naming the entry in the
// diagnostic of any fault.
class Entry
{
public:
    // The message must use m_where: the parameter has already been moved from when the type is
    // checked.
    Entry(const QVariant &value, QString where) : m_where(std::move(where))
    {
        if (value.typeId() != QMetaType::QVariantMap)
            throw SchemaError{m_where + QStringLiteral(" is not a dictionary")};
        m_map = value.toMap();
    }

    qint64 integer(const char *key) const
    {
        const QVariant v = mandatory(key);
        // Integers only: a real or a boolean in an integer key is a fault too.
        if (!isPlistInteger(v))
            throw wrongType(key, "an integer");
        return v.toLongLong();
    }

    QString text(const char *key) const
    {
        const QVariant v = mandatory(key);
        if (v.typeId() != QMetaType::QString)
            throw wrongType(key, "a string");
        return v.toString();
    }

    // Strict counterpart of optionalArray: an absent key and a wrong type are both faults.
    QVariantList array(const char *key) const
    {
        const QVariant v = mandatory(key);
        if (v.typeId() != QMetaType::QVariantList)
            throw wrongType(key, "an array");
        return v.toList();
    }

    // A wrong type is treated like an absent key, so a "category" holding a string reads as no
    // categories and raises no fault.
    std::optional<QVariantList> optionalArray(const char *key) const
    {
        const QVariant v = m_map.value(QLatin1String(key));
        if (v.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        return v.toList();
    }

    // Absent and wrongly typed values both give a null string, which featureKind then maps to
    // Clean.
    QString optionalText(const char *key) const
    {
        const QVariant v = m_map.value(QLatin1String(key));
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    }

    // Nested entries extend this text, so a fault deep in the tree names its full path, such as:
    // module "x", feature 0, category 2, root 1.
    const QString &where() const { return m_where; }

private:
    // Checks for presence only; the typed readers test the type afterwards, which keeps "missing"
    // and "does not hold" apart in the diagnostics.
    QVariant mandatory(const char *key) const
    {
        const auto it = m_map.constFind(QLatin1String(key));
        if (it == m_map.constEnd())
            throw SchemaError{m_where + QStringLiteral(": the key \"%1\" is missing").arg(QLatin1String(key))};
        return *it;
    }

    // Only builds the error; the caller throws it.
    SchemaError wrongType(const char *key, const char *expected) const
    {
        return {m_where
                + QStringLiteral(": the key \"%1\" does not hold %2").arg(QLatin1String(key), QLatin1String(expected))};
    }

    QString m_where;
    QVariantMap m_map;
};

// An unknown word is not a fault and gives Status. The comparison is case-sensitive.
ModuleKind moduleKind(const QString &word)
{
    if (word == QLatin1String("Cleaner"))
        return ModuleKind::SizeAndCapacity;
    if (word == QLatin1String("ToolKit"))
        return ModuleKind::Feature;
    return ModuleKind::Status;
}

// Anything but the three words, including the null string of an absent "type", gives Clean.
FeatureKind featureKind(const QString &word)
{
    if (word == QLatin1String("Similar"))
        return FeatureKind::Similar;
    if (word == QLatin1String("Script"))
        return FeatureKind::Script;
    if (word == QLatin1String("Duplicate"))
        return FeatureKind::Duplicate;
    return FeatureKind::Clean;
}

// The table is built once, on the first call. Words are matched exactly, and one that is not
// listed falls back to Clean, so a new kind needs an entry here to be recognised.
CategoryKind categoryKind(const QString &word)
{
    static const QHash<QString, CategoryKind> words{
        {QStringLiteral("LargeAndOldFiles"), CategoryKind::LargeAndOldFiles},
        {QStringLiteral("Localization"), CategoryKind::Localization},
        {QStringLiteral("SystemCache"), CategoryKind::SystemCache},
        {QStringLiteral("Battery"), CategoryKind::Battery},
        {QStringLiteral("Sleep"), CategoryKind::Sleep},
        {QStringLiteral("DNS"), CategoryKind::DNS},
        {QStringLiteral("PhotoCache"), CategoryKind::PhotoCache},
        {QStringLiteral("EmailAttachment"), CategoryKind::EmailAttachment},
        {QStringLiteral("LargeAndOldFilesLargeThan100"), CategoryKind::LargeAndOldFilesLargeThan100},
        {QStringLiteral("LargeAndOldFilesBetween5To100"), CategoryKind::LargeAndOldFilesBetween5To100},
        {QStringLiteral("LargeAndOldFilesOldThan1Year"), CategoryKind::LargeAndOldFilesOldThan1Year},
        {QStringLiteral("LargeAndOldFilesOldThan30Days"), CategoryKind::LargeAndOldFilesOldThan30Days},
        {QStringLiteral("WIFISpeed"), CategoryKind::WIFISpeed},
        {QStringLiteral("WIFISweep"), CategoryKind::WIFISweep},
    };
    return words.value(word, CategoryKind::Clean);
}

// A root is kept only when its text is a URL and names an absolute path; the
// file URL of the empty path that a bad text would give stands for the
// working directory, which must never be scanned or offered for deletion.
std::optional<QUrl> rootURL(const QString &expanded)
{
    // Strict mode makes malformed text invalid, where the default tolerant mode would try to
    // repair it and let it through.
    const QUrl url(expanded, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    if (!Service::handleURLToString(url).startsWith(QLatin1Char('/')))
        return std::nullopt;
    return url;
}

// Orders by `finder`, lowest first; entries with equal numbers keep the order they had in the
// registry.
template <typename T>
void sortByFinder(QList<T> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const T &a, const T &b) { return a.finder < b.finder; });
}

// Reads one feature with its categories and their roots. Mandatory keys throw; "category", "type"
// and a category's "urls" may be absent. `dropped` may be null, and otherwise collects the
// unexpanded text of each root left out.
FeatureInfo parseFeature(const Entry &e, const QString &home, QStringList *dropped)
{
    const qint64 finder = e.integer("finder");
    const int status = int(e.integer("status"));
    const QString image = e.text("image");
    const QString title = e.text("title");
    const QString description = e.text("description");
    const QVariantList categories = e.optionalArray("category").value_or(QVariantList());
    const FeatureKind kind = featureKind(e.optionalText("type"));

    QList<CategoryURL> roots;
    QList<CategoryInfo> infos;
    for (qsizetype c = 0; c < categories.size(); ++c) {
        const Entry ce(categories.at(c), e.where() + QStringLiteral(", category %1").arg(c));
        const qint64 cFinder = ce.integer("finder");
        const int cStatus = int(ce.integer("status"));
        const QString cTitle = ce.text("title");
        const QString cImage = ce.text("image");
        const QString cDescription = ce.text("description");
        const CategoryKind cKind = categoryKind(ce.text("type"));
        const QVariantList urls = ce.optionalArray("urls").value_or(QVariantList());

        QList<urlInfo> rootList;
        for (qsizetype u = 0; u < urls.size(); ++u) {
            const Entry ue(urls.at(u), ce.where() + QStringLiteral(", root %1").arg(u));
            const int uStatus = int(ue.integer("status"));
            const QString text = ue.text("url");
            const QString type = ue.text("type");
            // The home folder is filled in before the check, since a text with "~" would not name
            // an absolute path.
            const std::optional<QUrl> url = rootURL(Modules::updateModuleURL(text, home));
            if (!url) {
                qWarning().noquote() << "feature registry:" << ue.where() << "has no usable URL" << text
                                     << "; the root is left out";
                if (dropped)
                    dropped->append(text);
                // Only the unusable URL is forgiven. A root without "status", "url" or "type" has
                // already thrown above and rejects the whole registry.
                continue;
            }
            rootList.append(urlInfo(uStatus, *url, type));
        }
        // Each category adds one element to both lists, even when none of its roots was usable, so
        // the lists stay equal in length.
        roots.append(CategoryURL(cFinder, rootList, cImage));
        infos.append(CategoryInfo(cStatus, cFinder, cTitle, cImage, std::nullopt, 0, cDescription, cKind, {}));
    }
    // Both lists carry the same `finder` numbers and are sorted stably, so position k still means
    // the same category in each. With the numbers 3, 1, 1 both end up as second, third, first; an
    // unstable sort could swap the equal pair in one list only.
    sortByFinder(roots);
    sortByFinder(infos);
    return FeatureInfo(finder, kind, status, image, std::nullopt, title, description, roots, infos);
}

// The mutex guards g_model, and g_loaded is written only while it is held. A separate flag is
// needed because an empty list can be a validly loaded registry.
std::mutex g_modelMutex;
QList<ModuleInfoRef> g_model;
std::atomic<bool> g_loaded{false};

QString resourceName()
{
    return AppModuleService::fileName() + QStringLiteral("Feature");
}

} // namespace

// Returns the complete module list or nothing. `droppedRoots` is filled along the way, so it may
// already hold texts when a later fault makes the parse fail.
std::optional<QList<ModuleInfoRef>> Modules::parse(const QVariant &root, const QString &home, QString *error,
                                                   QStringList *droppedRoots)
{
    try {
        if (root.typeId() != QMetaType::QVariantMap)
            throw SchemaError{QStringLiteral("the root is not a dictionary")};
        const QVariantMap modules = root.toMap();
        QList<ModuleInfoRef> result;
        // QVariantMap iterates in key order, not in file order.
        for (auto it = modules.constBegin(); it != modules.constEnd(); ++it) {
            const Entry m(it.value(), QStringLiteral("module \"%1\"").arg(it.key()));
            const qint64 finder = m.integer("finder");
            const QString type = m.text("type");
            const QString title = m.text("title");
            const QString image = m.text("image");
            const QString description = m.text("description");
            const QString version = m.text("version");
            const QVariantList features = m.array("module");
            QList<FeatureInfo> featureList;
            // Features are appended in the order of the array; unlike modules and categories they
            // are not sorted by `finder` here.
            for (qsizetype f = 0; f < features.size(); ++f)
                featureList.append(parseFeature(
                    Entry(features.at(f), m.where() + QStringLiteral(", feature %1").arg(f)), home, droppedRoots));
            result.append(std::make_shared<ModuleInfo>(finder, moduleKind(type), type, title, image, description,
                                                       version, featureList));
        }
        // Modules with equal numbers stay in key order: "b" and "a" with 1 and "c" with 0 come out
        // as c, a, b.
        std::stable_sort(result.begin(), result.end(),
                         [](const ModuleInfoRef &a, const ModuleInfoRef &b) { return a->finder < b->finder; });
        return result;
    } catch (const SchemaError &e) {
        if (error)
            *error = e.text;
        return std::nullopt;
    }
}

// Bypasses the loaded model: each call reads the resource again and builds new records, so marks
// set on the records from modelInfo do not appear in them.
QList<ModuleInfoRef> Modules::getModule()
{
    const QString name = resourceName();
    const QString path = Bundle::main().pathForResource(name, QStringLiteral("plist"));
    if (path.isEmpty())
        zentidy::orderlyStop(
            QStringLiteral("the feature registry \"%1.plist\" is not in the application bundle").arg(name));
    const std::optional<QVariant> root = PropertyList::readFile(path);
    if (!root)
        zentidy::orderlyStop(QStringLiteral("the feature registry \"%1\" is not a readable property list").arg(path));
    QString error;
    const auto modules = parse(*root, FolderInfo::getUserHomeDirectory(), &error);
    if (!modules)
        zentidy::orderlyStop(QStringLiteral("the feature registry \"%1\" is broken: %2").arg(path, error));
    return *modules;
}

QList<ModuleInfoRef> Modules::modelInfo()
{
    // The flag is tested again under the lock because another thread may have loaded the model in
    // the meantime. The load itself runs with the mutex held, so nothing called from getModule may
    // use modelInfo or setModelInfo: the mutex is not recursive.
    if (!g_loaded.load(std::memory_order_acquire)) {
        std::lock_guard lock(g_modelMutex);
        if (!g_loaded.load(std::memory_order_relaxed)) {
            g_model = getModule();
            g_loaded.store(true, std::memory_order_release);
        }
    }
    // Taken again for the copy, since setModelInfo may replace the list at any moment. The inner
    // lock has gone out of scope by now; locking twice in one thread would hang.
    std::lock_guard lock(g_modelMutex);
    return g_model;
}

// Setting the flag too means that a list installed before first use is kept and the resource is
// not read over it.
void Modules::setModelInfo(QList<ModuleInfoRef> modules)
{
    std::lock_guard lock(g_modelMutex);
    g_model = std::move(modules);
    g_loaded.store(true, std::memory_order_release);
}

// The next modelInfo call loads from the resource again, also after setModelInfo.
void Modules::resetForTesting()
{
    std::lock_guard lock(g_modelMutex);
    g_model.clear();
    g_loaded.store(false, std::memory_order_release);
}

QString Modules::updateModuleURL(const QString &text)
{
    return updateModuleURL(text, FolderInfo::getUserHomeDirectory());
}

QString Modules::updateModuleURL(const QString &text, const QString &home)
{
    // The text is a URL text, so the home goes in percent-encoded: a home
    // holding a space or a "%" still gives a valid URL of the right folder.
    const QString encodedHome = QString::fromLatin1(QUrl::toPercentEncoding(home, "/"));
    QString result = text;
    return result.replace(QStringLiteral("file://~/"), QStringLiteral("file://") + encodedHome + QLatin1Char('/'));
}

// Reads DetailInfo::state of each child: marks 1 and 1 give 1, marks 1 and 0 give -1.
int Modules::calculateParentState(const QList<DetailInfoRef> &files)
{
    return checkmarks::parentState<&DetailInfo::state>(files);
}

void Modules::updateState(int state, QList<CategoryInfo> &category, qint64 categoryIndex,
                          std::optional<qint64> fileIndex, std::optional<qint64> childrenIndex)
{
    // Checked before anything is touched, so a bad category index leaves the item marks alone as
    // well.
    if (categoryIndex < 0 || categoryIndex >= category.size())
        return;
    CategoryInfo &c = category[categoryIndex];
    checkmarks::update<&DetailInfo::state>(state, c.state, c.details, fileIndex, childrenIndex);
}

namespace {

// The window forms: read the window's record, apply the list form (item and
// child marks reach the shared records), then store the one category mark back.
template <typename Window>
void updateWindowState(Window &window, int state, qint64 categoryIndex, std::optional<qint64> fileIndex,
                       std::optional<qint64> childrenIndex)
{
    const std::optional<FeatureInfo> before = window.featureInfo();
    if (!before)
        return;
    // A copy of the list: the new category mark stays in it until it is written back below.
    QList<CategoryInfo> categories = before->categoryInfo;
    Modules::updateState(state, categories, categoryIndex, fileIndex, childrenIndex);
    // The list form ignores a bad index silently, so it has to be tested again before at() is
    // used.
    if (categoryIndex < 0 || categoryIndex >= categories.size())
        return;
    // The record is fetched afresh, and just the one mark is replaced in it, so whatever else the
    // window's record holds by now is kept. The index is checked against this second record
    // because its list may differ in length.
    std::optional<FeatureInfo> after = window.featureInfo();
    if (!after || categoryIndex >= after->categoryInfo.size())
        return;
    after->categoryInfo[categoryIndex].state = categories.at(categoryIndex).state;
    window.setFeatureInfo(std::move(after));
}

} // namespace

// The two window forms share the template above, which asks nothing of a window but featureInfo
// and setFeatureInfo.
void Modules::updateState(int state, CleanWindowControllerProtocol &category, qint64 categoryIndex,
                          std::optional<qint64> fileIndex, std::optional<qint64> childrenIndex)
{
    updateWindowState(category, state, categoryIndex, fileIndex, childrenIndex);
}

void Modules::updateState(int state, ToolKitWindowProtocol &category, qint64 categoryIndex,
                          std::optional<qint64> fileIndex, std::optional<qint64> childrenIndex)
{
    updateWindowState(category, state, categoryIndex, fileIndex, childrenIndex);
}
