#include "engines/hider/VaultFiles.h"

#include "engines/crypto/PasswordContainer.h"
#include "engines/hider/HideInfo.h"
#include "fs/AtomicFile.h"
#include "fs/CheckedRemoval.h"
#include "fs/CheckedReplacement.h"
#include "fs/LinkFreePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>

#include <sys/stat.h>
#include <sys/xattr.h>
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

// The new file takes the held file's place only while it is the very file
// read, unchanged; anything else stays. A name the file got meanwhile is
// told afterwards (LivesOn), not taken for a change.
VaultFiles::Outcome swapIn(AtomicFile &out, const CheckedReplacement::Held &held)
{
    switch (CheckedReplacement::replace(out, held, CheckedReplacement::Same::Content).outcome) {
    case CheckedReplacement::Outcome::Written: return VaultFiles::Outcome::Ok;
    case CheckedReplacement::Outcome::Changed: return VaultFiles::Outcome::Changed;
    case CheckedReplacement::Outcome::Failed: break;
    }
    return VaultFiles::Outcome::WriteFailed;
}

constexpr char kModeAttribute[] = "user.zentidy.mode";

// Where plain bytes are written outside the vault (beside a file on another
// file system), each place noted in the vault before its first byte: what
// a crash leaves there is found at the next start.
QString outsideRecords()
{
    const QString vault = HideService::vaultFolder();
    return vault.isEmpty() ? QString() : vault + QStringLiteral("/tempShowOutside");
}

// One note: "<device> <inode>\n<path>" of a temporary file of ours.
struct OutsideNote {
    quint64 dev = 0;
    quint64 ino = 0;
    QByteArray path;
};

std::optional<OutsideNote> parseNote(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    const QList<QByteArray> numbers = bytes.left(end).split(' ');
    OutsideNote note;
    bool devOk = false, inoOk = false;
    if (end < 0 || numbers.size() != 2)
        return std::nullopt;
    note.dev = numbers[0].toULongLong(&devOk);
    note.ino = numbers[1].toULongLong(&inoOk);
    note.path = bytes.mid(end + 1);
    if (!devOk || !inoOk || !note.path.startsWith('/')
        || !QFileInfo(QFile::decodeName(note.path)).fileName().startsWith(QLatin1String(".zentidy-")))
        return std::nullopt;
    return note;
}

// The note of one temporary file outside the vault, kept while it may
// hold plain bytes and dropped once it stands in place or is gone.
class OutsidePlace
{
public:
    OutsidePlace() = default;
    ~OutsidePlace()
    {
        if (!m_record.isEmpty())
            ::unlink(QFile::encodeName(m_record).constData());
    }
    OutsidePlace(const OutsidePlace &) = delete;
    OutsidePlace &operator=(const OutsidePlace &) = delete;

    // Notes the (still empty) temporary file, flushed to the disk.
    bool note(const QString &temporary)
    {
        const QString folder = outsideRecords();
        const std::optional<SeenStat> seen = SeenStat::of(temporary);
        if (folder.isEmpty() || !seen || !VaultFiles::ensurePrivateFolder(folder))
            return false;
        const QByteArray bytes =
            QByteArray::number(seen->dev) + ' ' + QByteArray::number(seen->ino) + '\n' + seen->path;
        const QString record = folder + QLatin1Char('/') + QString::number(seen->ino, 16) + QLatin1Char('-')
            + QString::number(QRandomGenerator::system()->generate64(), 16);
        AtomicFile out;
        if (!out.open(folder) || out.device().write(bytes) != bytes.size() || !out.publish(record, false))
            return false;
        m_record = record;
        return true;
    }

private:
    QString m_record;
};

// Removes what a noted place still holds of ours, through the one remover
// and only the very file noted. False keeps the note: its file system is
// not there now (a stick taken out), or the removal failed.
bool sweepNoted(const OutsideNote &note)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(note.path)).absolutePath());
    const std::optional<SeenStat> there = SeenStat::of(folder);
    if (!there || there->dev != note.dev)
        return false;
    CheckedRemoval::Conditions ours;
    ours.vouch = [&note](const QByteArray &, const SeenStat &now) {
        return now.type == S_IFREG && now.dev == note.dev && now.ino == note.ino;
    };
    const CheckedRemoval::Result removed =
        CheckedRemoval::remove(note.path, std::nullopt, CheckedRemoval::Expect::NotFolder, ours);
    return removed.removed() || removed.skipped();
}

// Whether the file open on `fd` still has a name anywhere: a name taken
// says nothing of another made or moved to meanwhile.
bool stillNamed(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}

// Whether the file read has a name other than its place: another file
// stands there now, or it has more links than that one.
bool namedElsewhere(const VaultFiles::Source &read)
{
    struct stat held {
    }, there{};
    if (::fstat(read.file.get(), &held) != 0)
        return true;
    const bool atItsPlace =
        ::lstat(read.seen.path.constData(), &there) == 0 && there.st_dev == held.st_dev && there.st_ino == held.st_ino;
    return held.st_nlink > (atItsPlace ? 1u : 0u);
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
    // Plain temporary files a crash left outside the vault.
    const QString records = outsideRecords();
    if (!records.isEmpty()) {
        for (const QString &name : QDir(records).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString record = records + QLatin1Char('/') + name;
            QFile file(record);
            const std::optional<OutsideNote> note =
                file.open(QIODevice::ReadOnly) ? parseNote(file.read(4096)) : std::nullopt;
            if (!note || sweepNoted(*note))
                ::unlink(QFile::encodeName(record).constData());
        }
        ::rmdir(QFile::encodeName(records).constData());
    }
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
                                          Publish publish, mode_t mode, QString *publishedAt, Source *read)
{
    const QString passcode = HideService::hidePassword();
    if (passcode.isEmpty())
        return Outcome::NotOpened;
    if (target.isEmpty())
        return Outcome::WriteFailed;
    bool gone = false;
    std::optional<CheckedReplacement::Held> held = CheckedReplacement::hold(source, &gone);
    if (!held && gone)
        return Outcome::Gone;
    QFile in;
    if (!held || !in.open(held->file.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return Outcome::Unreadable;
    // Sealing twice would leave an item that opens to a container.
    if (direction == Direction::Seal && PasswordContainer::carriesHeader(in.peek(PasswordContainer::kHeaderSize)))
        return Outcome::Sealed;
    struct stat sourceStat {};
    const bool haveTimes = ::fstat(held->file.get(), &sourceStat) == 0;
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    const bool inPlace = publish == Publish::Replace && QDir::cleanPath(target) == QDir::cleanPath(source);
    const QString targetFolder = QFileInfo(target).absolutePath();
    QString folder = targetFolder;
    bool inWorkFolder = false;
    // Plain bytes wait in the vault's work folder, never beside the file.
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
    // Gone after the temporary file: its note outlives it.
    OutsidePlace outside;
    AtomicFile out;
    if (!allowed(HideService::Step::WriteTemporary, folder) || !out.open(folder, mode))
        return Outcome::WriteFailed;
    // Plain bytes outside the vault: their place is known before the first.
    if (direction == Direction::Open && !inWorkFolder && !insideVault(out.temporaryPath())
        && !outside.note(out.temporaryPath()))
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
    // Whatever happens to the source from here on is found below.
    if (!allowed(HideService::Step::Sealed, source))
        return Outcome::WriteFailed;
    // The bytes written are the source's as it was seen: nothing wrote to
    // it meanwhile. (Its status-change time moves when a name of it goes:
    // a new version saved over it leaves these bytes whole.)
    const std::optional<SeenStat> now = SeenStat::at(held->file.get(), "");
    if (!now || now->size != held->seen.size || now->mtimeSec != held->seen.mtimeSec
        || now->mtimeNsec != held->seen.mtimeNsec)
        return Outcome::Changed;

    QString place = target;
    if (inPlace) {
        if (!allowed(HideService::Step::Publish, place))
            return Outcome::WriteFailed;
        const Outcome swapped = swapIn(out, *held);
        if (swapped != Outcome::Ok)
            return swapped;
        if (direction == Direction::Seal && stillNamed(held->file.get()))
            return Outcome::LivesOn;
    } else {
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
    }
    // What comes back is the user's file as it was: its times rode on the
    // sealed bytes.
    if (direction == Direction::Open && haveTimes)
        ::utimensat(AT_FDCWD, QFile::encodeName(place).constData(), times, AT_SYMLINK_NOFOLLOW);
    if (publishedAt)
        *publishedAt = place;
    if (read) {
        read->seen = held->seen;
        read->file = std::move(held->file);
    }
    return Outcome::Ok;
}

VaultFiles::Outcome VaultFiles::takeOriginal(const Source &read, const QString &sealedAt)
{
    const SeenStat &seen = read.seen;
    const QString original = QFile::decodeName(seen.path);
    if (allowed(HideService::Step::RemoveSource, original)) {
        const CheckedRemoval::Result removed = CheckedRemoval::remove(seen);
        if (removed.removed() || removed.reason == CheckedRemoval::Reason::Gone)
            return stillNamed(read.file.get()) ? Outcome::LivesOn : Outcome::Ok;
        if (removed.skipped())
            return namedElsewhere(read) ? Outcome::LivesOn : Outcome::KeptBoth;
    }
    // The vault item just made is the hider's own.
    ::unlink(QFile::encodeName(sealedAt).constData());
    return Outcome::WriteFailed;
}

void VaultFiles::keepMode(const QString &vaultItem, mode_t mode)
{
    const QByteArray value = QByteArray::number(quint32(mode & 07777), 8);
    ::lsetxattr(QFile::encodeName(vaultItem).constData(), kModeAttribute, value.constData(), size_t(value.size()), 0);
}

qint64 VaultFiles::keptMode(const QString &vaultItem)
{
    char value[16] = {};
    const ssize_t n = ::lgetxattr(QFile::encodeName(vaultItem).constData(), kModeAttribute, value, sizeof value - 1);
    if (n <= 0)
        return -1;
    bool ok = false;
    const qint64 mode = QByteArray(value, int(n)).toLongLong(&ok, 8);
    return ok && mode >= 0 && mode <= 07777 ? mode : -1;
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
