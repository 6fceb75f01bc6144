#pragma once

#include "core/Module.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

// The edition identity. "File Name" names the edition and prefixes every
// edition resource; "Company" tells the maker's editions from the partners'.
// Both are read from the main bundle's Info.plist once per run, on first use;
// a missing or non-text value stops the program, naming the key.
class AppModuleService
{
public:
    AppModuleService() = delete;

    static QString fileName();
    static QString companyName();

    // Case-sensitive word tests on a "Company" value. The maker test wins
    // when a value holds words of both kinds.
    static bool isMakerCompany(const QString &company);
    static bool isPartnerCompany(const QString &company);
    static bool isMakerEdition() { return isMakerCompany(companyName()); }
    static bool isPartnerEdition() { return isPartnerCompany(companyName()); }

    // Tests only: forget the values read so far.
    static void resetForTesting();

    // --- the first-generation module list ---
    // Loaded once, on first use, from "<File Name>Modules.plist" (a missing or
    // broken resource stops the program); kept in resource order. No lock
    // guards it after loading: its users stay on the main thread.
    static QList<Module> &appModules();
    // Parses the list as read from the resource; on a fault returns nothing
    // and sets `error`.
    static std::optional<QList<Module>> parseModules(const QVariant &root, QString *error);

    // "file://~/" -> "file://" + home + "/", everywhere in the text.
    static QString updateModuleURL(const QString &text);
    static FolderUrl updateModuleURLFormat(const QVariant &value);
    static QList<FolderUrl> updateModuleURLsFormat(const QVariant &value);

    // Check marks and selection totals over appModules, addressed by module.
    // Positions that address nothing change nothing (totals: 0).
    static void updateState(qint64 state, qint64 moduleIndex, qint64 categoryIndex, std::optional<qint64> fileIndex,
                            std::optional<qint64> childrenIndex);
    static qint64 calculateParentState(const QList<FolderInfoRef> &files);
    // (selected mebibytes, selected items)
    static std::pair<double, qint64> calculateModuleSizeAndNumber(qint64 moduleIndex);

    // Tests only: forget the loaded list.
    static void resetModulesForTesting();
};
