#pragma once

#include "core/Service.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

class HideInfo;
class HideLabelInfo;
class HideTypeInfo;
using HideInfoRef = std::shared_ptr<HideInfo>;
using HideLabelInfoRef = std::shared_ptr<HideLabelInfo>;
using HideTypeInfoRef = std::shared_ptr<HideTypeInfo>;

// A success flag and a short English message, empty on success.
using HideResult = std::pair<bool, QString>;

// The file hider: a vault folder in the application's data folder, one
// passcode held in memory, an index sealed with it, and the operations that
// protect files (moved into the vault and sealed there, or sealed in place),
// show them again, protect them again and bring them back for good.
//
// Only sealed bytes reach the disk: the index is opened and edited in memory,
// and every new file is written beside its destination, flushed and renamed
// into place, so a failed step leaves the former file as it was. Everything
// runs on one thread (the UI's), one operation at a time.
class HideService : public Service
{
public:
    HideService() = delete;

    enum class HideType { file, music, video };
    enum class HideKind { hide, encrypt };

    // Exact, case-sensitive raw values: "file", "music", "video"; "Hide", "Encrypt".
    static std::optional<HideType> hideType(const QString &rawValue);
    static QString rawValue(HideType type);
    static QList<HideType> getAllValue();
    static std::optional<HideKind> hideKind(const QString &rawValue);
    static QString rawValue(HideKind kind);

    // Places are stored and compared as the path text of their file URL
    // (Service::handleURLToString).

    // Locations; empty when the bundle has no identifier.
    static QString documentPaht(); // the Application Support folder
    static QString vaultFolder();  // documentPaht + the bundle identifier
    static QString hidePath();     // the sealed index "hide"
    static QString hideTempPath(); // "tempHide.plist": never written; a stale one is removed
    // The index as it was before the last store, kept beside it: a damaged
    // index falls back to it.
    static QString hidePreviousPath(); // "hide.previous"

    // The passcode, in memory only. Sealing and opening fail while it is empty.
    static QString hidePassword();
    // Takes the passcode only when it opens the stored index (or there is no
    // index yet); a mistyped one is refused and the former one stays. An
    // empty text forgets the passcode.
    static bool setHidePassword(const QString &passcode);

    // How the stored index opens with a passcode. Damaged: cut short or
    // changed (the passcode opened part of it, or no passcode could), with
    // no whole previous version to fall back to and no sealed item in the
    // vault that opens; OpenedPrevious: the index is damaged and the
    // previous version opened instead; Recovered: neither opened, and the
    // sealed items the passcode opens in the vault are listed in an empty
    // index. Short of Opened, vault items no entry names are listed too,
    // each in the home as "Recovered <number>". WrongPasscode: nothing of
    // the index opens, and neither does its previous version or a sealed
    // item; where one of those opens, the passcode is right and the index
    // is damaged, wherever the damage lies. An index that is gone beside
    // its previous version or sealed items is damaged, not Missing.
    enum class IndexState { Opened, OpenedPrevious, Recovered, WrongPasscode, Damaged, Missing };
    static IndexState indexState(const QString &passcode);
    // Takes the passcode when the index (or its previous version) opens with
    // it, in one opening, and tells how it went.
    static IndexState enterHidePassword(const QString &passcode);

    // The index, or what remains of one (its previous version, a sealed
    // item): a passcode is then entered, never set anew.
    static bool hadHidePlist();
    // Makes the sealed index from the bundle's "Hide" template in one step,
    // with the current passcode; an existing index, or the remains of one,
    // is never replaced.
    static HideResult createHidePlist();
    // Seals plain property-list bytes and puts them in the index's place;
    // bytes that are not a property-list dictionary are refused, and so is
    // a passcode that does not open the stored index.
    static HideResult encryptPlist(const QByteArray &dataPlist);
    // Opens the index in memory: (success, dictionary, message).
    static std::tuple<bool, std::optional<QVariantMap>, QString> decryptPlist();
    static HideResult checkPassword();

    // Reading the index into records; these never fail.
    static QList<HideInfoRef> getHideInfo(const QVariantMap &dict);
    static QList<HideInfoRef> getEncryptInfo(const QVariantMap &dict);
    static QStringList getHideLabelInfo(const QVariantMap &dict);
    static QStringList getEncrpytLabelInfo(const QVariantMap &dict);
    static std::pair<QList<HideLabelInfoRef>, QList<HideTypeInfoRef>>
    filter(const QVariantMap &dict, const QList<HideInfoRef> &infos, HideKind kind);

    // Index updates. Each works on a copy of the dictionary, stores it sealed
    // and only then hands the change back in `oldDictionary`, so memory and
    // disk never disagree.
    // Files the entry under the first free key from the entry count and
    // writes that key into `newFile` (finder and finderInDB).
    static HideResult addFileToPlist(QVariantMap &oldDictionary, HideInfo &newFile, HideKind kind);
    // Finds the entry under the record's current key (finder), checks that it
    // is the record's own (same "encryptPath") and writes "isShow" and
    // "originalPath" from the record.
    static HideResult updateFileOnPlist(QVariantMap &oldDictionary, const HideInfo &newFile, HideKind kind);
    // Brings each record's file back for good and drops its entry; renumbers
    // both kinds. A record whose file does not come back keeps its entry and
    // fails its kind's pass ("Hide Fail!", "Encrypt Fail!"). `toldPlaces`
    // receives where each file came back that is not at its entry's place
    // (taken meanwhile) or whose place the hider chose (a recovered item).
    static HideResult deleteFilesOnPlist(QVariantMap &oldDictionary, const QList<HideInfoRef> &hideInfos,
                                         QStringList *toldPlaces = nullptr);
    static HideResult deleteFileOnPlist(QVariantMap &oldDictionary, const HideInfo &deleteFile, HideKind kind);
    static HideResult addLabelToHideLabel(QVariantMap &oldDictionary, const QString &label);
    static HideResult addEncryptToHideLabel(QVariantMap &oldDictionary, const QString &label);
    // True when no entry of either kind has this file as its "originalPath".
    static bool checkFile(const QUrl &url, const QVariantMap &dict);

    // File operations. None overwrites a file it did not make; on failure the
    // file that was there stays. The user's file is read through one
    // descriptor and replaced or taken away only when it is still the very
    // file read, unchanged, at its place (reached without a link).
    static bool replaceFile(const QUrl &orginURL, const QUrl &gobalURL);
    static bool encrptyFile(const QUrl &orginURL);
    // Brings a vault item back with its times and `mode`, the permissions
    // the index recorded (private when unknown, -1).
    // `placedAt` receives where it went.
    static bool recoveryFile(const QUrl &orginURL, const QUrl &gobalURL, qint64 mode = -1, QString *placedAt = nullptr);
    static bool decryptRecoveryFile(const QUrl &orginURL, const QUrl &gobalURL);
    // Shows (isShow false) or hides again (isShow true). A shown file goes to
    // its original place, or to a free name beside it ("name 0.ext") when
    // that place is taken; `shownAt` receives where it went.
    static HideResult restoreHideFile(const QUrl &origianlPath, const QUrl &encryptPath, bool isShow,
                                      QUrl *shownAt = nullptr);
    static HideResult restoreEncryptFile(const QUrl &origianlPath, const QUrl &encryptPath, bool isShow);
    // Told when the file changed while a step worked on it, and nothing was
    // done to it.
    static QString changedText();
    // Told when a file changed after it was sealed into the vault: its entry
    // names the version sealed, and the new version stays in its place.
    static QString keptBothText();
    // Told when a file got another name (renamed, moved or linked) while it
    // was being protected: the sealed copy is kept, and the file is still
    // readable under that name.
    static QString livesOnText();
    // Told when nothing stood at the file's name any more when it was to be
    // read for protecting: nothing was sealed.
    static QString goneText();

    // What the list screen does as one step each, keeping index and files in step.
    // A free vault place: a file name from 1 to 10000000 that is neither on
    // disk nor the "encryptPath" of any entry.
    static QUrl newVaultPlace(const QVariantMap &dict);
    // Records the new item, then protects its file; when the file cannot be
    // protected the entry is taken out again ("Replace File Error",
    // changedText() or goneText()); keptBothText() or livesOnText() when the entry stays
    // for the version sealed.
    static HideResult protectFile(QVariantMap &dict, HideInfo &newFile);
    // Shows (protect false) or protects again (protect true) the item, then
    // records it; when the index cannot be stored the file step is undone.
    // The record changes only on success, and when hidden again with
    // keptBothText() or livesOnText().
    static HideResult setShowOrHide(QVariantMap &dict, HideInfo &info, bool protect);

    // Preview copies: each item's plain copy in its own 0700 folder under
    // "<vault>/tempHideFile". Shown items are not previewed.
    static std::optional<QString> previewCopy(const HideInfo &info);
    static void removePreviewCopy(const QString &copyPath);
    // Removes every preview copy; run at start-up and when the preview closes.
    static void removePreviewCopies();
    // Removes the preview copies and whatever an interrupted step left in the
    // vault (plain work files, temporary files); run at start-up.
    static void removeStaleFiles();

    // Tests: called before each step that changes the disk; returning false
    // makes the step fail (as if refused), and the hook may change the disk.
    // Sealed comes once a file's bytes are sealed (or opened), before the
    // file is checked, replaced or taken away.
    enum class Step { CreateFolder, WriteTemporary, Publish, RemoveSource, Sealed };
    static void setStepHookForTesting(std::function<bool(Step step, const QString &path)> hook);
};
