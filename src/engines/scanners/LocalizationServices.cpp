/*
 * Turns locale identifiers into a set of ".lproj" folder names that may go, then looks below the
 * directories of one root for folders with those names and measures them. The set is built in
 * steps: identifiers to keep, candidate languages with their possible folder names, then the
 * unkept languages' names less those a kept one shares. getLanguagesInfoList works the set out
 * once and passes it to matchLanguage for each directory it examines, adding up what comes back.
 * The search runs on the calling thread; results reach the caller only through callbacks posted to
 * the main queue.
 */
#include "engines/scanners/LocalizationServices.h"

#include "core/Service.h"
#include "engines/scanners/JunkWalk.h"
#include "engines/uninstaller/UninstallService.h"
#include "platform/LocaleProvider.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Holds the dot as well, so it is appended directly: "fr" becomes "fr.lproj".
const QString kSuffix = QStringLiteral(".lproj");

// Percent-encoding stays in the text, so a space in a path reads "%20" in a record's description.
QString absoluteText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

const QStringList &LocalizationServices::BLACK_LIST()
{
    return UninstallService::BLACK_LIST();
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Codes are in the underscore form that getLanguagePacks compares with the kept
// identifiers.
const QStringList &LocalizationServices::WHILE_LIST()
{
    static const QStringList list{
        QStringLiteral("ach"), QStringLiteral("an"),    QStringLiteral("ast"),   QStringLiteral("ay"),
        QStringLiteral("bi"),  QStringLiteral("co"),    QStringLiteral("fur"),   QStringLiteral("gd"),
        QStringLiteral("gn"),  QStringLiteral("ia"),    QStringLiteral("jv"),    QStringLiteral("ku"),
        QStringLiteral("la"),  QStringLiteral("mi"),    QStringLiteral("md"),    QStringLiteral("no"),
        QStringLiteral("oc"),  QStringLiteral("qu"),    QStringLiteral("sa"),    QStringLiteral("sd"),
        QStringLiteral("se"),  QStringLiteral("su"),    QStringLiteral("tet"),   QStringLiteral("tk_Cyrl"),
        QStringLiteral("tl"),  QStringLiteral("tlh"),   QStringLiteral("tt"),    QStringLiteral("wa"),
        QStringLiteral("yi"),  QStringLiteral("zh_CN"), QStringLiteral("zh_TW"),
    };
    return list;
}

// The result is compared by exact string with candidate identifiers, which is why the
// dash-separated preferences are rejoined with underscores.
QSet<QString> LocalizationServices::keptIdentifiers()
{
    const LocaleProvider &locale = LocaleProvider::current();
    QSet<QString> kept;
    for (const QString &preferred : locale.preferredLanguages()) {
        // Every prefix, so that a script- or region-qualified preference
        // also keeps the shorter names its folders go by.
        const QStringList parts = preferred.split(QLatin1Char('-'));
        // Starts at 1 because a prefix of no parts would insert an empty name. "pt-BR" gives "pt"
        // at n = 1 and "pt_BR" at n = 2.
        for (qsizetype n = 1; n <= parts.size(); ++n)
            kept.insert(parts.mid(0, n).join(QLatin1Char('_')));
    }
    kept.insert(QStringLiteral("en"));
    kept.insert(locale.currentIdentifier());
    kept.insert(locale.currentLanguageCode());
    return kept;
}

// Covers the dash and underscore spellings a folder may have. The unchanged identifier comes
// first, then one branch adds names by the most specific combination of parts present; repeats do
// no harm because removableFolderNames collects them into sets.
QStringList LocalizationServices::folderNames(const QString &identifier)
{
    QStringList names{identifier + kSuffix};
    const LocaleProvider::Parts p = LocaleProvider::parts(identifier);
    const QString &L = p.language, &R = p.region, &S = p.script, &V = p.variant;
    // Tested before the script branch, so an identifier with language, region, script and variant
    // gets its extra names without the script. Language "en", region "US" and variant "POSIX" give
    // "en-US_POSIX.lproj" and "en_US_POSIX.lproj".
    if (!L.isEmpty() && !R.isEmpty() && !V.isEmpty()) {
        names << L + u'-' + R + u'_' + V + kSuffix << L + u'_' + R + u'_' + V + kSuffix;
    } else if (!L.isEmpty() && !R.isEmpty() && !S.isEmpty()) {
        names << L + u'-' + S + u'-' + R + kSuffix << L + u'_' + S + u'_' + R + kSuffix;
    } else if (!L.isEmpty() && !R.isEmpty()) {
        // For "pt_BR" this adds "pt-BR.lproj" and "pt_BR.lproj", the second repeating the name
        // already in the list.
        names << L + u'-' + R + kSuffix << L + u'_' + R + kSuffix;
    } else if (!L.isEmpty() && !S.isEmpty()) {
        names << L + u'-' + S + kSuffix << L + u'_' + S + kSuffix;
    } else if (const auto name = LocaleProvider::current().posixName(identifier)) {
        // Reached when there is no language part, or a language with neither region nor script,
        // such as "fr"; without a name from posixName the list keeps its single entry.
        names << *name + kSuffix;
    }
    return names;
}

QList<Language> LocalizationServices::getLanguagePacks()
{
    const LocaleProvider &locale = LocaleProvider::current();
    const QSet<QString> kept = keptIdentifiers();
    QStringList candidates = locale.availableIdentifiers();
    candidates += WHILE_LIST();
    // A code present in both sources would otherwise give two Language entries. The first
    // occurrence stays, so the system's order comes before that of WHILE_LIST.
    candidates.removeDuplicates();

    QList<Language> languages;
    languages.reserve(candidates.size());
    for (const QString &id : candidates) {
        // Without a name the strings key stands for it; it only orders the list.
        const QString name = locale.displayName(id).value_or(QStringLiteral("locale_") + id);
        // The last argument is the `enabled` flag that the other methods read as "may be removed",
        // hence the negation: a kept identifier gives false.
        languages.append(Language(folderNames(id), name, !kept.contains(id)));
    }
    // Languages with equal names stay in candidate order. The comparison is QString's plain one by
    // code unit, not a locale-aware collation.
    std::stable_sort(languages.begin(), languages.end(),
                     [](const Language &a, const Language &b) { return a.displayName < b.displayName; });
    return languages;
}

// Names shared with a kept language are still in this list; removableFolderNames is the one that
// takes them out.
QStringList LocalizationServices::folders()
{
    QStringList names;
    for (const Language &language : languagePacker())
        if (language.enabled)
            names += language.folders;
    return names;
}

QSet<QString> LocalizationServices::removableFolderNames(const QList<Language> &languages)
{
    // Both sets are filled completely before the subtraction, because a kept language may come
    // later in the list than an unkept one giving the same name.
    QSet<QString> removable, kept;
    for (const Language &language : languages)
        for (const QString &name : language.folders)
            (language.enabled ? removable : kept).insert(name);
    // A name a kept language also uses ("Norwegian Bokmal" for nb and no) is the user's.
    return removable.subtract(kept);
}

// Rebuilds the whole language table on each call, so a loop should call it once and pass the set
// on, as getLanguagesInfoList does.
QSet<QString> LocalizationServices::removableFolderNames()
{
    return removableFolderNames(getLanguagePacks());
}

std::pair<ChildrenInfos, QList<DetailInfoRef>> LocalizationServices::matchLanguage(const QUrl &url, qint64 scanID)
{
    return matchLanguage(url, scanID, removableFolderNames());
}

std::pair<ChildrenInfos, QList<DetailInfoRef>> LocalizationServices::matchLanguage(const QUrl &url, qint64 scanID,
                                                                                   const QSet<QString> &removable)
{
    // Both results are filled by the filter below as a side effect; the walk's own records and
    // totals are not used.
    ChildrenInfos totals;
    QList<DetailInfoRef> children;
    const URLResourceKeys keys{URLResourceKey::IsDirectory, URLResourceKey::LocalizedName,
                               URLResourceKey::EffectiveIcon};
    // Everything below the entry (hidden items and package contents too);
    // nothing is kept by the walk itself, and a matched folder is not entered.
    const FolderServices::Filter match = [&](const URLResourceValues &v, DirectoryEnumerator *enumerator) {
        // The enumerator is needed further down to stop the descent, so a call without one matches
        // nothing.
        if (!enumerator || !v.isDirectory().value_or(false))
            return false;
        if (!removable.contains(JunkWalk::fileName(v.itemPath())))
            return false;
        // calculateSize measures the whole folder, so entering it as well could count a matching
        // folder nested inside it a second time.
        enumerator->skipDescendants();
        const QUrl folder = v.url();
        const qint64 size = FolderServices::calculateSize(folder, DetailKind::Folder);
        totals.totalSize += size;
        // Counts empty matches too, while only folders with bytes become children: two matches of
        // 4096 and 0 bytes give a totalNumber of 2 and one child.
        totals.totalNumber += 1;
        if (size > 0) {
            children.append(DetailInfo::make({
                .state = 0,
                .findex = children.size(),
                .title = v.localizedName().value_or(FolderServices::defaultTitle),
                .icon = v.effectiveIcon().value_or(FolderServices::defaultImage()),
                .size = size,
                .kind = DetailKind::Folder,
                // Linux file systems keep no "date added".
                .date = QDateTime::currentDateTimeUtc(),
                .url = folder,
                .description = absoluteText(folder),
                .isHidden = false,
                .canModify = false,
                .childrenInfos = ChildrenInfos(),
            }));
            children.constLast()->seen = FolderServices::seenOf(v);
        }
        return false;
    };
    // The filter holds references to this function's locals, so the walk must be finished when
    // this call returns.
    FolderServices::urlInfo(url, 0, keys, 0, scanID, {}, match, {},
                            [](const FolderRef &, const QList<DetailInfoRef> &) {});
    return {totals, children};
}

void LocalizationServices::getLanguagesInfoList(const QUrl &url, int state, const URLResourceKeys &propertiesForKey,
                                                qint64 scanID, Progress progress, ShowPercent showPercent, Done done,
                                                const DispatchQueueRef &)
{
    // The names depend only on the locale settings: worked out once per walk.
    const QSet<QString> removable = removableFolderNames();

    URLResourceKeys keys = propertiesForKey;
    keys.insert(URLResourceKey::LocalizedName);
    const QList<URLResourceValues> entries = JunkWalk::listing(url, keys, scanID);

    Service::ScanStatus::Watch watch(scanID);
    QList<DetailInfoRef> parents;
    qint64 totalSize = 0;
    qint64 totalNumber = 0;
    for (const URLResourceValues &entry : entries) {
        // Tested before each entry. While the scan is suspended, entries are passed over without a
        // record or a progress call, but the final post below still takes place with whatever was
        // gathered.
        if (watch.isSuspended())
            continue;
        const QString name = JunkWalk::fileName(entry.itemPath());
        if (BLACK_LIST().contains(name))
            continue;
        // A plain file holds no language folder, and a link is not followed.
        std::pair<ChildrenInfos, QList<DetailInfoRef>> match;
        // For other entries `match` stays empty and the size test below drops them, though their
        // progress is still posted.
        if (entry.isDirectoryEntry())
            match = matchLanguage(entry.url(), scanID, removable);
        const auto &[found, children] = match;
        // An entry whose matches are all empty gets no parent, and its folder count is left out of
        // the totals as well.
        if (found.totalSize > 0) {
            totalSize += found.totalSize;
            totalNumber += found.totalNumber;
            // Read before the append, so it is the new record's own position; the same value goes
            // into its childrenInfos.
            const qint64 findex = parents.size();
            const QUrl entryURL = entry.url();
            parents.append(DetailInfo::make({
                .state = state,
                .findex = findex,
                .title = name,
                .icon = entry.effectiveIcon().value_or(FolderServices::defaultImage()),
                .size = found.totalSize,
                .kind = DetailKind::Package,
                .date = QDateTime::currentDateTimeUtc(),
                .url = entryURL,
                .description = absoluteText(entryURL),
                .isHidden = false,
                .canModify = false,
                .childrenInfos = ChildrenInfos(0, findex, found.totalSize, found.totalNumber),
                .children = children,
            }));
        }
        if (progress)
            DispatchQueue::main()->async([progress, name] { progress(QStringLiteral("/Applications/") + name, 0); });
    }

    const FolderRef totals = Folder::make(url, totalSize, totalNumber, 0, 0);
    // Everything is captured by value because this function may have returned before the block
    // runs.
    DispatchQueue::main()->async([showPercent, done, url, parents, totals] {
        // The whole walk is one step, like a walker's.
        if (showPercent)
            showPercent(1.0f);
        if (done)
            done(FolderServices::RecordsByRoot{{url, parents}}, FolderServices::TotalsByRoot{{url, totals}});
    });
}
