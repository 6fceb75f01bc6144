/*
 * Gives the hider tests a throw-away home and the steps they share: making files, creating and
 * opening the sealed index, protecting a file and reading its record back. SetUp points
 * process-wide state (current paths, bundle root, key derivation costs, held passcode) at values
 * for the test and TearDown resets it, so the helpers belong between the two. Records go from
 * newRecord through HideService into the stored index and are looked up there by finder. The
 * reseal helpers rewrite stored files under another passcode while the held one stays as it was.
 */
#include "HiderFixture.h"

#include "core/Bundle.h"
#include "engines/crypto/PasswordContainer.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

const QString HiderFixture::kPasscode = QStringLiteral("s3cret passcode");

void HiderFixture::SetUp()
{
    ASSERT_TRUE(m_root.isValid());
    m_paths = std::make_unique<Paths>(Paths::forRoot(m_root.path(), Paths::Table::Linux));
    // Only a bare pointer is handed over; m_paths keeps the ownership, so TearDown has to clear it
    // before the fixture is destroyed.
    Paths::setCurrentForTesting(m_paths.get());
    Bundle::setMainRoot(Bundle::defaultRoot());
    PasswordContainer::setDefaultCostsForTesting(PasswordContainer::Costs{1, 8192, 1024});
    HideService::setHidePassword(kPasscode);
}

void HiderFixture::TearDown()
{
    HideService::setStepHookForTesting(nullptr);
    HideService::setHidePassword(QString());
    PasswordContainer::setDefaultCostsForTesting(std::nullopt);
    Bundle::setMainRoot(Bundle::defaultRoot());
    Paths::setCurrentForTesting(nullptr);
    // Folders a test made read-only must not stop the clean-up.
    QDirIterator it(m_root.path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    // The temporary folder is removed after this, when m_root is destroyed, and deleting an entry
    // needs write and search permission on its folder.
    while (it.hasNext())
        ::chmod(QFile::encodeName(it.next()).constData(), 0700);
}

QString HiderFixture::userFile(const QString &relative, const QByteArray &content) const
{
    const QString path = home() + QLatin1Char('/') + relative;
    testsupport::writeFile(path, content);
    return path;
}

// A file that can't be opened gives a marker text, so a comparison tells it from an empty file.
QByteArray HiderFixture::read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool HiderFixture::exists(const QString &path)
{
    return QFileInfo::exists(path);
}

// Keeps the permission, setuid, setgid and sticky bits and masks off the file type: st_mode
// 0100600 gives 0600. Links are followed, and 0 also stands for a failed stat.
unsigned HiderFixture::mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList HiderFixture::vaultItems() const
{
    QStringList items;
    for (const QString &name : QDir(HideService::vaultFolder()).entryList(QDir::Files | QDir::Hidden)) {
        bool number = false;
        // The whole name has to parse as a decimal number: "12" is an item, "12.tmp" is not.
        name.toLongLong(&number);
        if (number)
            items.append(name);
    }
    return items;
}

QStringList HiderFixture::vaultEntries() const
{
    QStringList entries;
    QDirIterator it(HideService::vaultFolder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(HideService::vaultFolder()).relativeFilePath(it.next()));
    // The iterator promises no order, so sorting makes lists comparable.
    entries.sort();
    return entries;
}

void HiderFixture::createIndex()
{
    const HideResult created = HideService::createHidePlist();
    ASSERT_TRUE(created.first) << created.second.toStdString();
    ASSERT_TRUE(HideService::checkPassword().first);
}

// A failed decryption fails the test through EXPECT, as ASSERT can't be used where a value is
// returned; the caller then goes on with an empty map.
QVariantMap HiderFixture::openIndex() const
{
    auto [ok, dict, message] = HideService::decryptPlist();
    EXPECT_TRUE(ok) << message.toStdString();
    return dict.value_or(QVariantMap());
}

void HiderFixture::resealIndex(const QString &passcode)
{
    for (const QString &path : {HideService::hidePath(), HideService::hidePreviousPath()}) {
        // Only the previous version may be absent; a missing index is not passed over.
        if (path != HideService::hidePath() && !exists(path))
            continue;
        const auto plain = PasswordContainer::decrypt(read(path), HideService::hidePassword());
        ASSERT_TRUE(plain.has_value());
        const auto sealed = PasswordContainer::encrypt(*plain, passcode);
        ASSERT_TRUE(sealed.has_value());
        testsupport::writeFile(path, *sealed);
    }
}

// Items are found by listing the folder, not through the index. With a new passcode this works
// once, since a second call would try the held passcode on files it no longer opens.
void HiderFixture::resealVault(const QString &passcode)
{
    for (const QString &name : vaultItems()) {
        const QString item = HideService::vaultFolder() + QLatin1Char('/') + name;
        const auto plain = PasswordContainer::decrypt(read(item), HideService::hidePassword());
        ASSERT_TRUE(plain.has_value());
        const auto sealed = PasswordContainer::encrypt(*plain, passcode);
        ASSERT_TRUE(sealed.has_value());
        testsupport::writeFile(item, *sealed);
    }
    resealIndex(passcode);
}

HideInfoRef HiderFixture::newRecord(const QString &file, HideService::HideKind kind, const QVariantMap &dict) const
{
    const QUrl url = QUrl::fromLocalFile(file);
    // A hidden file gets a new place in the vault, while the other kind stays at its own URL. The
    // name drops the last suffix only: "a.tar.gz" becomes "a.tar".
    return std::make_shared<HideInfo>(0, HideService::HideType::file, QFileInfo(file).completeBaseName(), url,
                                      kind == HideService::HideKind::hide ? HideService::newVaultPlace(dict) : url,
                                      kind, QString(), 0, true, -1);
}

HideInfoRef HiderFixture::protect(const QString &file, HideService::HideKind kind, QVariantMap &dict) const
{
    const HideInfoRef record = newRecord(file, kind, dict);
    const HideResult done = HideService::protectFile(dict, *record);
    EXPECT_TRUE(done.first) << done.second.toStdString();
    // The record returned is the one decrypted from disk, not the one passed to protectFile, so it
    // shows what was really stored.
    return stored(kind, record->finder());
}

// Gives null when no record of that kind has the number.
HideInfoRef HiderFixture::stored(HideService::HideKind kind, qint64 finder) const
{
    const QVariantMap dict = openIndex();
    const auto infos =
        kind == HideService::HideKind::hide ? HideService::getHideInfo(dict) : HideService::getEncryptInfo(dict);
    for (const HideInfoRef &info : infos)
        if (info->finder() == finder)
            return info;
    return nullptr;
}

HideInfoRef HiderFixture::toProtect(const QString &file, HideService::HideKind kind, bool again,
                                    const QByteArray &content, QVariantMap &dict) const
{
    if (!again)
        return newRecord(file, kind, dict);
    const HideInfoRef info = protect(file, kind, dict);
    if (!info)
        return nullptr;
    EXPECT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(true, QString()));
    EXPECT_EQ(read(file), content);
    return info;
}

// Pass the same `again` as to toProtect, whose dict and record this step continues with.
HideResult HiderFixture::protectStep(QVariantMap &dict, HideInfo &info, bool again)
{
    return again ? HideService::setShowOrHide(dict, info, true) : HideService::protectFile(dict, info);
}
