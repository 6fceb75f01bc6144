// The operations that change the user's files, and the whole steps of the
// list screen that keep those files and the index in step.
#include "engines/hider/HideInfo.h"
#include "engines/hider/HideService.h"
#include "engines/hider/VaultFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = VaultFiles::Outcome;
using Publish = VaultFiles::Publish;
using Direction = VaultFiles::Direction;

// Plain files the hider writes are the user's alone.
constexpr mode_t kPrivate = 0600;

QString path(const QUrl &url)
{
    return HideService::handleURLToString(url);
}

bool readable(const QString &file)
{
    QFile f(file);
    return VaultFiles::isRegularFile(file) && f.open(QIODevice::ReadOnly);
}

void removeQuietly(const QString &file)
{
    ::unlink(QFile::encodeName(file).constData());
}

// Takes out the vault item `source` once its plain copy stands: the item is
// the hider's own, unless it vanished meanwhile and `copy` is all there is.
bool finishMove(const QString &source, const QString &copy)
{
    bool vanished = false;
    if (VaultFiles::removeSource(source, &vanished) || vanished)
        return true;
    removeQuietly(copy);
    return false;
}

// A plain file's permissions and times, carried across a seal and an open:
// the times ride on the sealed file, the permissions in the index.
struct Stamp {
    bool ok = false;
    mode_t mode = 0;
    timespec times[2]{};
};

Stamp stampOf(const QString &file)
{
    Stamp stamp;
    struct stat st;
    if (file.isEmpty() || ::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.ok = true;
    stamp.mode = st.st_mode & 07777;
    stamp.times[0] = st.st_atim;
    stamp.times[1] = st.st_mtim;
    return stamp;
}

void applyTimes(const QString &file, const Stamp &stamp)
{
    if (stamp.ok)
        ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), stamp.times, AT_SYMLINK_NOFOLLOW);
}

void applyMode(const QString &file, qint64 mode)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(file);
    if (mode >= 0 && ::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(native.constData(), mode_t(mode) & 07777);
}

QString hardLinkRefusal()
{
    return QStringLiteral("The file has other hard links: its contents would stay readable through them.");
}

// Seals the user's file into the vault item and takes it away. KeptBoth
// when it changed after it was sealed: the vault item holds the version
// sealed, and the new version stays in its place; LivesOn when it still
// has another name.
Outcome hideAway(const QString &original, const QString &vaultItem)
{
    if (vaultItem.isEmpty() || VaultFiles::insideVault(original))
        return Outcome::WriteFailed;
    const QString folder = QFileInfo(vaultItem).absolutePath();
    if (folder == HideService::vaultFolder() && !VaultFiles::ensurePrivateFolder(folder))
        return Outcome::WriteFailed;
    VaultFiles::Source read;
    mode_t mode = kPrivate;
    VaultFiles::isRegularFile(original, &mode);
    // Never over another vault item: a place may have been handed out twice.
    const Outcome sealed =
        VaultFiles::transform(Direction::Seal, original, vaultItem, Publish::NoReplace, kPrivate, nullptr, &read);
    if (sealed != Outcome::Ok)
        return sealed;
    VaultFiles::keepMode(vaultItem, mode);
    return VaultFiles::takeOriginal(read, vaultItem);
}

Outcome encryptInPlace(const QString &file)
{
    mode_t mode = kPrivate;
    if (VaultFiles::insideVault(file))
        return Outcome::Unreadable;
    if (!VaultFiles::isRegularFile(file, &mode))
        return VaultFiles::exists(file) ? Outcome::Unreadable : Outcome::Gone;
    return VaultFiles::transform(Direction::Seal, file, file, Publish::Replace, mode);
}

QString previewRoot()
{
    const QString vault = HideService::vaultFolder();
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/tempHideFile");
}

} // namespace

bool HideService::replaceFile(const QUrl &orginURL, const QUrl &gobalURL)
{
    return hideAway(path(orginURL), path(gobalURL)) == Outcome::Ok;
}

bool HideService::encrptyFile(const QUrl &orginURL)
{
    return encryptInPlace(path(orginURL)) == Outcome::Ok;
}

bool HideService::recoveryFile(const QUrl &orginURL, const QUrl &gobalURL, qint64 mode, QString *placedAt)
{
    const QString vaultItem = path(gobalURL);
    const mode_t wanted = mode >= 0 && mode <= 07777 ? mode_t(mode) : kPrivate;
    QString placed;
    if (VaultFiles::transform(Direction::Open, vaultItem, path(orginURL), Publish::FreeName, wanted, &placed)
        != Outcome::Ok)
        return false;
    if (!finishMove(vaultItem, placed))
        return false;
    if (placedAt)
        *placedAt = placed;
    return true;
}

bool HideService::decryptRecoveryFile(const QUrl &orginURL, const QUrl &gobalURL)
{
    return restoreEncryptFile(orginURL, gobalURL, false).first;
}

QString HideService::changedText()
{
    return QStringLiteral("The file changed meanwhile and was left as it is.");
}

QString HideService::goneText()
{
    return QStringLiteral("The file is no longer where it was: it was renamed, moved or deleted meanwhile.");
}

QString HideService::livesOnText()
{
    return QStringLiteral("The file got another name while it was being protected: a sealed copy is kept, but the "
                          "file lives on under the other name and is still readable there.");
}

namespace {

// The sealed copy stands and its entry is recorded protected, with the
// user told why the file may still be readable.
bool keptSealed(const HideResult &done)
{
    return !done.first && (done.second == HideService::keptBothText() || done.second == HideService::livesOnText());
}

// What a step that protects (or opens) a file tells.
HideResult toldOfProtecting(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ok: return {true, QString()};
    case Outcome::KeptBoth: return {false, HideService::keptBothText()};
    case Outcome::LivesOn: return {false, HideService::livesOnText()};
    case Outcome::Changed: return {false, HideService::changedText()};
    case Outcome::Gone: return {false, HideService::goneText()};
    default: return {false, QString()};
    }
}

} // namespace

QString HideService::keptBothText()
{
    return QStringLiteral("The file changed while it was being hidden: the version from before is hidden, and the "
                          "new version stays in its place.");
}

HideResult HideService::restoreHideFile(const QUrl &origianlPath, const QUrl &encryptPath, bool isShow, QUrl *shownAt)
{
    if (isShow) {
        if (!VaultFiles::exists(path(origianlPath)))
            return {false, goneText()};
        if (!readable(path(origianlPath)))
            return {false, QStringLiteral("encrypt file fail")};
        return toldOfProtecting(hideAway(path(origianlPath), path(encryptPath)));
    }
    const QString vaultItem = path(encryptPath);
    QString placed;
    switch (
        VaultFiles::transform(Direction::Open, vaultItem, path(origianlPath), Publish::FreeName, kPrivate, &placed)) {
    case Outcome::Ok: break;
    case Outcome::Unreadable:
    case Outcome::NotOpened:
    case Outcome::Sealed:
    case Outcome::Gone: return {false, QStringLiteral("get encrypt file fail")};
    case Outcome::WriteFailed:
    case Outcome::Taken:
    case Outcome::KeptBoth:
    case Outcome::LivesOn: return {false, QStringLiteral("write data to file fail")};
    case Outcome::Changed: return {false, changedText()};
    }
    // A plain copy beside a vault item the index still counts as protected
    // would be a leak: the step is all or nothing.
    if (!finishMove(vaultItem, placed))
        return {false, QStringLiteral("remove encrypt file fail")};
    if (shownAt)
        *shownAt = QUrl::fromLocalFile(placed);
    return {true, QString()};
}

HideResult HideService::restoreEncryptFile(const QUrl &origianlPath, const QUrl &, bool isShow)
{
    if (isShow && !VaultFiles::exists(path(origianlPath)))
        return {false, goneText()};
    if (!readable(path(origianlPath)))
        return {false, QStringLiteral("encrypt file fail")};
    const QString file = path(origianlPath);
    mode_t mode = kPrivate;
    const Outcome done = isShow ? encryptInPlace(file)
        : VaultFiles::isRegularFile(file, &mode)
        ? VaultFiles::transform(Direction::Open, file, file, Publish::Replace, mode)
        : Outcome::Unreadable;
    return toldOfProtecting(done);
}

QUrl HideService::newVaultPlace(const QVariantMap &dict)
{
    const QString vault = vaultFolder();
    if (vault.isEmpty())
        return {};
    QSet<QString> recorded;
    for (const QString &key : {QStringLiteral("Hide"), QStringLiteral("Encrypt")})
        for (const QVariant &entry : dict.value(key).toMap())
            recorded.insert(entry.toMap().value(QStringLiteral("encryptPath")).toString());
    // A shown item's place is free on disk but still its own.
    for (;;) {
        const quint32 number = QRandomGenerator::system()->generate() % 10000000u + 1;
        const QString place = vault + QLatin1Char('/') + QString::number(number);
        if (!recorded.contains(place) && !VaultFiles::exists(place))
            return QUrl::fromLocalFile(place);
    }
}

HideResult HideService::protectFile(QVariantMap &dict, HideInfo &newFile)
{
    // The vault's own files (the index, an item) would orphan or lock it, and
    // a sealed file sealed again would open to a container.
    const QString original = path(newFile.originalPath);
    // The index keeps names as text: one whose bytes are not UTF-8 could not
    // be found again, so it is refused before anything is written.
    if (original.isEmpty())
        return {false, QStringLiteral("The file's name is not valid UTF-8: the hider cannot record it.")};
    if (VaultFiles::insideVault(original) || VaultFiles::isSealed(original))
        return {false, QStringLiteral("Replace File Error")};
    // Another name of the same file would still show the plain contents.
    struct stat st;
    if (::lstat(QFile::encodeName(original).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
        return {false, hardLinkRefusal()};
    const Stamp stamp = stampOf(original);
    if (stamp.ok)
        newFile.mode = stamp.mode;
    const HideResult recorded = addFileToPlist(dict, newFile, newFile.kind);
    if (!recorded.first)
        return recorded;
    const Outcome sealed =
        newFile.kind == HideKind::hide ? hideAway(original, path(newFile.encryptPath)) : encryptInPlace(original);
    if (sealed == Outcome::Ok || sealed == Outcome::KeptBoth || sealed == Outcome::LivesOn) {
        applyTimes(path(newFile.kind == HideKind::hide ? newFile.encryptPath : newFile.originalPath), stamp);
        // Changed once sealed: the version sealed stays hidden under its
        // entry, the new one in its place. Named elsewhere: the sealed copy
        // stays, and the user hears that the file is not hidden.
        if (sealed == Outcome::Ok)
            return {true, QString()};
        return {false, sealed == Outcome::KeptBoth ? keptBothText() : livesOnText()};
    }
    // The file is as it was; its entry goes again.
    deleteFileOnPlist(dict, newFile, newFile.kind);
    if (sealed == Outcome::Changed || sealed == Outcome::Gone)
        return toldOfProtecting(sealed);
    return {false, QStringLiteral("Replace File Error")};
}

HideResult HideService::setShowOrHide(QVariantMap &dict, HideInfo &info, bool protect)
{
    // A step cut short (by a crash) may have left the disk in the wanted
    // state already: then only the index is brought in line, and sealing an
    // already sealed file is never tried.
    const VaultFiles::Disk disk = VaultFiles::diskOf(info);
    const bool alreadyDone = protect ? disk.sealed && !disk.plain : !disk.sealed && disk.plain;
    const QString sealedFile = path(info.kind == HideKind::hide ? info.encryptPath : info.originalPath);
    if (protect && !alreadyDone) {
        struct stat st;
        if (::lstat(QFile::encodeName(path(info.originalPath)).constData(), &st) == 0 && S_ISREG(st.st_mode)
            && st.st_nlink > 1)
            return {false, hardLinkRefusal()};
    }
    // The times ride on the sealed file; the permissions are the index's.
    const Stamp stamp = stampOf(protect ? path(info.originalPath) : sealedFile);
    const qint64 formerMode = info.mode;
    if (protect && stamp.ok)
        info.mode = stamp.mode;
    QUrl shownAt;
    bool keptBoth = false;
    QString told;
    if (!alreadyDone) {
        const HideResult done = info.kind == HideKind::hide
            ? restoreHideFile(info.originalPath, info.encryptPath, protect, &shownAt)
            : restoreEncryptFile(info.originalPath, info.encryptPath, protect);
        // Hidden again, but the file changed once sealed: the vault item
        // holds the version sealed and is recorded as hidden; the new
        // version stays in its place.
        keptBoth = keptSealed(done);
        told = done.second;
        if (!done.first && !keptBoth) {
            info.mode = formerMode;
            return done;
        }
        if (protect) {
            applyTimes(sealedFile, stamp);
        } else {
            const QString shown = shownAt.isEmpty() ? path(info.originalPath) : path(shownAt);
            if (info.kind == HideKind::hide)
                applyMode(shown, info.mode);
            applyTimes(shown, stamp);
        }
    }

    const QUrl formerPlace = info.originalPath;
    const bool formerFlag = info.showOrHide;
    info.showOrHide = protect;
    if (!shownAt.isEmpty())
        info.originalPath = shownAt;
    const HideResult recorded = updateFileOnPlist(dict, info, info.kind);
    if (recorded.first || alreadyDone) {
        if (!recorded.first) {
            info.showOrHide = formerFlag;
            info.originalPath = formerPlace;
            info.mode = formerMode;
        }
        return recorded.first && keptBoth ? HideResult(false, told) : recorded;
    }

    // The index still tells the former state: bring the file back to it.
    if (info.kind == HideKind::hide) {
        if (protect)
            restoreHideFile(formerPlace, info.encryptPath, false);
        else
            replaceFile(info.originalPath, info.encryptPath);
    } else {
        restoreEncryptFile(info.originalPath, info.encryptPath, !protect);
    }
    info.showOrHide = formerFlag;
    info.originalPath = formerPlace;
    info.mode = formerMode;
    return recorded;
}

std::optional<QString> HideService::previewCopy(const HideInfo &info)
{
    const QString root = previewRoot();
    if (!info.showOrHide || root.isEmpty() || !VaultFiles::ensurePrivateFolder(root))
        return std::nullopt;
    QByteArray folder = QFile::encodeName(root) + "/XXXXXX";
    if (!::mkdtemp(folder.data())) // 0700
        return std::nullopt;
    const QString itemFolder = QFile::decodeName(folder);
    QString name = QFileInfo(path(info.originalPath)).fileName();
    if (name.isEmpty())
        name = QStringLiteral("tempHideFile");
    const QString copy = itemFolder + QLatin1Char('/') + name;
    if (VaultFiles::transform(Direction::Open, path(info.encryptPath), copy, Publish::NoReplace, kPrivate)
        != Outcome::Ok) {
        QDir(itemFolder).removeRecursively();
        return std::nullopt;
    }
    return copy;
}

void HideService::removePreviewCopy(const QString &copyPath)
{
    const QString root = previewRoot();
    const QString folder = QFileInfo(QDir::cleanPath(copyPath)).absolutePath();
    // Only a folder this code made: the copy's own folder, right under the root.
    if (root.isEmpty() || copyPath.isEmpty() || QFileInfo(folder).absolutePath() != QDir::cleanPath(root))
        return;
    QDir(folder).removeRecursively();
}

void HideService::removePreviewCopies()
{
    const QString root = previewRoot();
    if (!root.isEmpty())
        QDir(root).removeRecursively();
}

void HideService::removeStaleFiles()
{
    removePreviewCopies();
    VaultFiles::removeStale();
}
