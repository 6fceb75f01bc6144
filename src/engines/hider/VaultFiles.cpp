#include "engines/hider/VaultFiles.h"

#include "engines/crypto/AtomicFile.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/hider/HideInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<bool(HideService::Step, const QString &)> g_hook;

QString canonicalFolder(const QString &folder)
{
    char buffer[PATH_MAX];
    return ::realpath(QFile::encodeName(folder).constData(), buffer) ? QFile::decodeName(buffer) : QString();
}

bool sameFileSystem(const QString &a, const QString &b)
{
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev;
}

} // namespace

void VaultFiles::setHook(std::function<bool(HideService::Step, const QString &)> hook)
{
    g_hook = std::move(hook);
}

bool VaultFiles::allowed(HideService::Step step, const QString &path)
{
    if (g_hook && !g_hook(step, path)) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool VaultFiles::isRegularFile(const QString &path, mode_t *mode)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (mode)
        *mode = st.st_mode & 07777;
    return true;
}

bool VaultFiles::exists(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool VaultFiles::ensurePrivateFolder(const QString &path)
{
    if (path.isEmpty() || !allowed(HideService::Step::CreateFolder, path))
        return false;
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

VaultFiles::Disk VaultFiles::diskOf(const HideInfo &info)
{
    const QString original = HideService::handleURLToString(info.originalPath);
    const bool originalThere = isRegularFile(original);
    const bool originalSealed = originalThere && isSealed(original);
    if (info.kind == HideService::HideKind::hide)
        return {isRegularFile(HideService::handleURLToString(info.encryptPath)), originalThere && !originalSealed};
    return {originalSealed, originalThere && !originalSealed};
}

bool VaultFiles::isSealed(const QString &path)
{
    QFile file(path);
    if (!isRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return false;
    return PasswordContainer::carriesHeader(file.read(PasswordContainer::kHeaderSize));
}

bool VaultFiles::insideVault(const QString &path)
{
    const QString vault = HideService::vaultFolder();
    if (vault.isEmpty() || path.isEmpty())
        return false;
    const QString vaultCanonical = canonicalFolder(vault);
    if (vaultCanonical.isEmpty())
        return false; // no vault yet: nothing can be in it
    const QFileInfo info(QDir::cleanPath(path));
    const QString folder = canonicalFolder(info.absolutePath());
    if (folder.isEmpty())
        return false;
    const QString entry =
        folder == QLatin1String("/") ? QLatin1Char('/') + info.fileName() : folder + QLatin1Char('/') + info.fileName();
    return entry == vaultCanonical || folder == vaultCanonical || folder.startsWith(vaultCanonical + QLatin1Char('/'));
}

QString VaultFiles::plainWorkFolder()
{
    const QString vault = HideService::vaultFolder();
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/tempShowFile");
}

void VaultFiles::removeStale()
{
    const QString work = plainWorkFolder();
    if (!work.isEmpty())
        QDir(work).removeRecursively();
    const QString vault = HideService::vaultFolder();
    if (vault.isEmpty())
        return;
    // Temporary files of the index and of vault items (sealed, but never finished).
    const QStringList stale =
        QDir(vault).entryList({QStringLiteral(".zentidy-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : stale)
        ::unlink(QFile::encodeName(vault + QLatin1Char('/') + name).constData());
}

VaultFiles::Outcome VaultFiles::transform(Direction direction, const QString &source, const QString &target,
                                          Publish publish, mode_t mode, QString *publishedAt)
{
    const QString passcode = HideService::hidePassword();
    if (passcode.isEmpty())
        return Outcome::NotOpened;
    if (target.isEmpty())
        return Outcome::WriteFailed;
    QFile in(source);
    if (!isRegularFile(source) || !in.open(QIODevice::ReadOnly))
        return Outcome::Unreadable;
    // Sealing twice would leave an item that opens to a container.
    if (direction == Direction::Seal && PasswordContainer::carriesHeader(in.peek(PasswordContainer::kHeaderSize)))
        return Outcome::Sealed;
    struct stat sourceStat {};
    const bool haveTimes = ::fstat(in.handle(), &sourceStat) == 0;
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    const QString targetFolder = QFileInfo(target).absolutePath();
    QString folder = targetFolder;
    bool inWorkFolder = false;
    if (direction == Direction::Open) {
        const QString work = plainWorkFolder();
        if (!work.isEmpty() && QFileInfo(target).absolutePath() != work && ensurePrivateFolder(work)) {
            if (sameFileSystem(work, targetFolder)) {
                folder = work;
                inWorkFolder = true;
            } else {
                ::rmdir(QFile::encodeName(work).constData());
            }
        }
    }
    // An empty work folder goes with the step.
    const auto leaveWorkFolder = qScopeGuard([&] {
        if (inWorkFolder)
            ::rmdir(QFile::encodeName(folder).constData());
    });
    AtomicFile out;
    if (!allowed(HideService::Step::WriteTemporary, folder) || !out.open(folder, mode))
        return Outcome::WriteFailed;

    using Status = PasswordContainer::Status;
    const Status status = direction == Direction::Seal ? PasswordContainer::encrypt(in, out.device(), passcode)
                                                       : PasswordContainer::decrypt(in, out.device(), passcode);
    switch (status) {
    case Status::Ok: break;
    case Status::ReadFailed: return Outcome::Unreadable;
    case Status::WriteFailed: return Outcome::WriteFailed;
    default: return Outcome::NotOpened;
    }

    QString place = target;
    for (qint64 n = 0;; ++n) {
        if (!allowed(HideService::Step::Publish, place))
            return Outcome::WriteFailed;
        if (out.publish(place, publish == Publish::Replace))
            break;
        if (out.error() != EEXIST)
            return Outcome::WriteFailed;
        if (publish != Publish::FreeName)
            return Outcome::Taken;
        place = freeName(target, n);
    }
    // What comes back is the user's file as it was: its times rode on the
    // sealed bytes.
    if (direction == Direction::Open && haveTimes)
        ::utimensat(AT_FDCWD, QFile::encodeName(place).constData(), times, AT_SYMLINK_NOFOLLOW);
    if (publishedAt)
        *publishedAt = place;
    return Outcome::Ok;
}

VaultFiles::Written VaultFiles::writeNew(const QByteArray &bytes, const QString &target, bool replace)
{
    const QString folder = QFileInfo(target).absolutePath();
    AtomicFile out;
    if (!allowed(HideService::Step::WriteTemporary, folder) || !out.open(folder)
        || out.device().write(bytes) != bytes.size())
        return Written::NotWritten;
    if (!allowed(HideService::Step::Publish, target) || !out.publish(target, replace))
        return Written::NotPublished;
    return Written::Ok;
}

bool VaultFiles::removeSource(const QString &path, bool *vanished)
{
    *vanished = false;
    if (!allowed(HideService::Step::RemoveSource, path))
        return false;
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    *vanished = errno == ENOENT;
    return false;
}

QString VaultFiles::freeName(const QString &path, qint64 n)
{
    const QFileInfo info(path);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char(' ') + QString::number(n)
        + QLatin1Char('.') + info.suffix();
}
