/*
 * Builds a throwaway bundle from symbolic links to the built bundle's top-level entries plus a
 * real Info.plist copied from the fixtures, and makes it the main root until destruction. Edits
 * pass through remove(), which calls materialize() first, so linked parent folders become real
 * ones before anything beneath them changes. The constructor, the destructor and setInfo() reset
 * AppModuleService last, once the new state is in place.
 */
#include "support/TestBundle.h"

#include "support/TestSupport.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QString TestBundle::builtBundleDir()
{
    return QDir::cleanPath(QStringLiteral(ZENTIDY_BUILD_BIN "/../share/zentidy"));
}

TestBundle::TestBundle()
{
    const QDir built(builtBundleDir());
    const auto entries = built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        // QFile::copy() refuses to overwrite, so a link made here would keep the fixture's plist
        // out.
        if (entry.fileName() == QLatin1String("Info.plist"))
            continue;
        QFile::link(entry.absoluteFilePath(), m_dir.filePath(entry.fileName()));
    }
    QFile::copy(fixture(QStringLiteral("bundle/Info.plist")), m_dir.filePath(QStringLiteral("Info.plist")));
    Bundle::setMainRoot(m_dir.path());
    AppModuleService::resetForTesting();
}

TestBundle::~TestBundle()
{
    // Runs before m_dir is destroyed, so the main root never names a deleted folder.
    Bundle::setMainRoot(fixture(QStringLiteral("bundle")));
    AppModuleService::resetForTesting();
}

void TestBundle::setInfo(const QVariantMap &info)
{
    writePlist(QStringLiteral("Info.plist"), info);
    AppModuleService::resetForTesting();
}

void TestBundle::setEdition(const QString &fileName, const QString &company)
{
    // Starts from the fixture each time, so keys set by an earlier call do not carry over.
    auto info = PropertyList::readFile(fixture(QStringLiteral("bundle/Info.plist")))->toMap();
    info.insert(QStringLiteral("File Name"), fileName);
    info.insert(QStringLiteral("Company"), company);
    setInfo(info);
}

// Turns every linked folder on the way to `relative` into a real folder of
// links, so a change below it never reaches the built bundle.
void TestBundle::materialize(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    // Stops before the last part: "a/b/c.plist" visits "a", then "a/b".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        current = current.isEmpty() ? parts[i] : current + QLatin1Char('/') + parts[i];
        const QFileInfo info(path(current));
        if (!info.isSymLink())
            continue;
        // Read before the link goes, as the target cannot be found afterwards.
        const QString target = info.symLinkTarget();
        QFile::remove(info.filePath());
        QDir().mkpath(info.filePath());
        const auto entries = QDir(target).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo &entry : entries)
            QFile::link(entry.absoluteFilePath(), info.filePath() + QLatin1Char('/') + entry.fileName());
    }
}

void TestBundle::writePlist(const QString &relative, const QVariant &value)
{
    // Opening a link for writing would overwrite the built file it points to.
    remove(relative);
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    ASSERT_TRUE(testsupport::writePlist(path(relative), value)) << relative.toStdString();
}

void TestBundle::remove(const QString &relative)
{
    materialize(relative);
    const QFileInfo info(path(relative));
    // isFile() and isDir() follow links, so the link test comes first and a linked folder is only
    // unlinked.
    if (info.isSymLink() || info.isFile())
        QFile::remove(info.filePath());
    else if (info.isDir())
        QDir(info.filePath()).removeRecursively(); // a real folder here: its entries are links
}

} // namespace testsupport
