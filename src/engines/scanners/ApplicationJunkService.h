#pragma once

#include "core/FeatureInfo.h"
#include "core/FolderInfo.h"
#include "core/Module.h"
#include "core/Service.h"
#include "fs/DirectoryEnumerator.h"
#include "fs/URLResourceValues.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <utility>

// The older application junk scan on the first-generation module list:
// fills the module's "Mail", "iTunes" and "Localization" categories with
// tree nodes (Mail attachments, device backups, applications with language
// folders the user does not use). Runs on the calling thread and reports
// on the main queue; it cannot be stopped. No screen starts it.
class ApplicationJunkService : public Services
{
public:
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;

    static constexpr qint64 moduleIndex = 3;

    // The folder whose applications the language scan visits.
    static QUrl APPLICATIONS_PATH();
    static const QStringList &WHILE_LIST();

    static void scan(Progress progress, ShowPercent showPercent, std::function<void()> done);
    static void scanMail(Category &category, const Progress &progress, const ShowPercent &showPercent);
    static void scaniTunes(Category &category, const Progress &progress, const ShowPercent &showPercent);
    static void scanLanguages(Category &category, const Progress &progress, const ShowPercent &showPercent);

    // Every entry below `url` (hidden items and package contents too), with
    // its values and an enumerator that can keep the walk out of it.
    static void
    languagesIterateDirectory(const QUrl &url,
                              const std::function<void(const URLResourceValues &, DirectoryEnumerator &)> &block);

    // The image name of a language folder's name less ".lproj".
    static QString changeLanguageBriefly(const QString &name);
};

// The list builders of the application junk scan.
class ApplicationJunkFolderInfo : public FolderInfo
{
public:
    using FolderInfo::FolderInfo;
    using Progress = FolderInfo::Progress;
    using ShowPercent = FolderInfo::ShowPercent;

    static std::pair<QList<FolderInfoRef>, qint64> getMailInfoList(const FolderUrl &url, const Progress &progress,
                                                                   const ShowPercent &showPercent);
    static std::pair<QList<FolderInfoRef>, qint64> getiTunesInfoList(const FolderUrl &url, const Progress &progress,
                                                                     const ShowPercent &showPercent);
    static std::pair<QList<FolderInfoRef>, qint64> getLanguagesInfoList(const QUrl &curl, const Progress &progress,
                                                                        const ShowPercent &showPercent);
    // One application with its removable language folders as children.
    static FolderInfoRef matchLanguage(const QUrl &url);
    static FolderInfoRef matchLanguage(const QUrl &url, const QSet<QString> &removable);
    static QList<Language> getLanguagePacks();
};
