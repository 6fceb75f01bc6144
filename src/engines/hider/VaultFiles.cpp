#include "engines/hider/VaultFiles.h"

#include "engines/crypto/AtomicFile.h"
#include "engines/crypto/PasswordContainer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<bool(HideService::Step, const QString &)> g_hook;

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
    struct stat st{};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (mode)
        *mode = st.st_mode & 07777;
    return true;
}

bool VaultFiles::exists(const QString &path)
{
    struct stat st{};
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
    const QString folder = QFileInfo(target).absolutePath();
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
