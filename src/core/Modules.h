#pragma once

#include "core/FeatureInfo.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class CleanWindowControllerProtocol;
class ToolKitWindowProtocol;

// The feature registry ("<File Name>Feature.plist" in the bundle) and the
// three-state check-mark rules. Class-level members only.
class Modules
{
public:
    Modules() = delete;

    // The registry as the running system uses it: loaded once, on first use,
    // from the edition's resource. A broken registry stops the program.
    static QList<ModuleInfoRef> modelInfo();
    static void setModelInfo(QList<ModuleInfoRef> modules);

    // Reads and parses the resource; stops the program on any schema fault.
    static QList<ModuleInfoRef> getModule();

    // Parses a registry already read as a property list, expanding
    // "file://~/" to `home`. On a schema fault returns nothing and sets `error`.
    // A root whose URL text is not a valid URL, or does not name an absolute
    // path, is left out (and logged): it would otherwise stand for the working
    // directory. Left-out root texts are added to `droppedRoots` when given.
    static std::optional<QList<ModuleInfoRef>> parse(const QVariant &root, const QString &home, QString *error,
                                                     QStringList *droppedRoots = nullptr);

    // Home-folder expansion of one registry URL text: every "file://~/"
    // becomes "file://" + home (percent-encoded) + "/"; nothing else changes.
    static QString updateModuleURL(const QString &text);
    static QString updateModuleURL(const QString &text, const QString &home);

    // A parent's mark from its children: none -> 0, all on -> 1, all off -> 0,
    // anything else (a mixed child, or on and off together) -> -1.
    static int calculateParentState(const QList<DetailInfoRef> &files);

    // Sets a mark at one level and recomputes the levels above.
    //  fileIndex absent: the category's own mark only;
    //  fileIndex -1: every item (with childrenIndex -1 also their children);
    //  fileIndex k: item k (childrenIndex -1: its children; j: child j).
    // Positions that address nothing change nothing.
    static void updateState(int state, QList<CategoryInfo> &category, qint64 categoryIndex,
                            std::optional<qint64> fileIndex, std::optional<qint64> childrenIndex);
    static void updateState(int state, CleanWindowControllerProtocol &category, qint64 categoryIndex,
                            std::optional<qint64> fileIndex, std::optional<qint64> childrenIndex);
    static void updateState(int state, ToolKitWindowProtocol &category, qint64 categoryIndex,
                            std::optional<qint64> fileIndex, std::optional<qint64> childrenIndex);

    // Tests only: forget the loaded registry.
    static void resetForTesting();
};
