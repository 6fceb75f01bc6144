/*
 * Checks that UserDefaults keeps values with their types in a property list on disk, and that a
 * file in another format gives no values and a FormatError status. Both tests create a TestBundle
 * and point the directory at a temporary folder before they ask for standard(), and that order
 * matters: the file's place comes from both.
 */
#include "core/UserDefaults.h"

#include "core/PropertyList.h"
#include "support/TestBundle.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

TEST(UserDefaultsTest, ValuesKeepTheirKindsInAPropertyListNamedAfterTheBundle)
{
    testsupport::TestBundle bundle;
    QTemporaryDir dir;
    UserDefaults::setDirectoryForTesting(dir.path());
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    {
        // The block ends this handle before the file is read and standard() is asked again, so the
        // checks below start from what sync() left behind.
        auto defaults = UserDefaults::standard();
        defaults->setValue("quorvexHasLaunchedOnce", true);
        defaults->setValue("ZentidyProSwitchLanguageService", "fr");
        defaults->setValue("Zentidy Clean DNS Date", when);
        defaults->setValue("number", qint64(5));
        defaults->sync();
        EXPECT_EQ(defaults->status(), QSettings::NoError);
    }
    const QString file = dir.filePath("zentidy/com.quorvex.ZentidyPro.plist");
    const auto stored = PropertyList::readFile(file);
    ASSERT_TRUE(stored.has_value()) << file.toStdString();
    const QVariantMap map = stored->toMap();
    EXPECT_EQ(map.value("quorvexHasLaunchedOnce").typeId(), QMetaType::Bool);
    // Types are compared as well as values, because a string "true" would also pass toBool().
    EXPECT_EQ(map.value("ZentidyProSwitchLanguageService").typeId(), QMetaType::QString);

    auto again = UserDefaults::standard();
    EXPECT_EQ(again->value("number").typeId(), QMetaType::LongLong);
    EXPECT_EQ(again->value("Zentidy Clean DNS Date").toDateTime(), when);
    EXPECT_TRUE(again->value("quorvexHasLaunchedOnce").toBool());
}

TEST(UserDefaultsTest, AnUnreadableFileGivesNoValues)
{
    testsupport::TestBundle bundle;
    QTemporaryDir dir;
    UserDefaults::setDirectoryForTesting(dir.path());
    QDir().mkpath(dir.filePath("zentidy"));
    QFile f(dir.filePath("zentidy/com.quorvex.ZentidyPro.plist"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a property list");
    f.close();
    auto defaults = UserDefaults::standard();
    EXPECT_FALSE(defaults->contains("anything"));
    EXPECT_EQ(defaults->status(), QSettings::FormatError);
}
