#pragma once

#include "core/DetailInfo.h"
#include "core/DispatchQueue.h"
#include "core/FeatureInfo.h"
#include "core/URLResourceKey.h"
#include "fs/FolderServices.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

// The language folders ("<language>.lproj") of languages the user does not
// use, inside the applications of one folder (class-level members only).
//
// Every language the system knows, and the codes of WHILE_LIST, give folder
// names; the user's preferred languages (each with every shorter prefix:
// "zh-Hans-CN" keeps zh, zh_Hans and zh_Hans_CN), the current locale and
// English are kept. A folder name is removable when an unkept language gives
// it and no kept language does.
class LocalizationServices
{
public:
    LocalizationServices() = delete;

    using Progress = FolderServices::Progress;
    using ShowPercent = FolderServices::ShowPercent;
    using Done = FolderServices::Done;

    // Entries of the root never examined (the uninstaller's list).
    static const QStringList &BLACK_LIST();
    // Language codes added to the system's own locale identifiers.
    static const QStringList &WHILE_LIST();

    // One parent record per entry of `url` holding removable language
    // folders of non-zero size, with those folders as its children. Runs on
    // the calling thread; posts one progress per examined entry, then
    // showPercent(1.0) and done (one key each: `url`) to the main queue.
    static void getLanguagesInfoList(const QUrl &url, int state, const URLResourceKeys &propertiesForKey, qint64 scanID,
                                     Progress progress, ShowPercent showPercent, Done done,
                                     const DispatchQueueRef &dispatchQueue = {});

    // The removable language folders below one entry: (totals, child records).
    static std::pair<ChildrenInfos, QList<DetailInfoRef>> matchLanguage(const QUrl &url, qint64 scanID);
    static std::pair<ChildrenInfos, QList<DetailInfoRef>> matchLanguage(const QUrl &url, qint64 scanID,
                                                                        const QSet<QString> &removable);

    // The candidate languages, sorted by display name.
    static QList<Language> getLanguagePacks();
    static QList<Language> languagePacker() { return getLanguagePacks(); }
    // Every folder name of the unkept languages, in table order (may repeat).
    static QStringList folders();
    // What a walk removes: the unkept languages' names less the kept ones'.
    static QSet<QString> removableFolderNames();
    static QSet<QString> removableFolderNames(const QList<Language> &languages);

    // The identifiers never offered: preferred languages with their
    // prefixes, "en", the current locale and its language code.
    static QSet<QString> keptIdentifiers();
    // The folder names one identifier gives, in order (may repeat).
    static QStringList folderNames(const QString &identifier);
};
