/*
 * Gives each test its own file tree in a temporary folder, with a Paths table rooted there, so
 * that code handed these paths looks into that tree. The path helpers turn relative names into
 * absolute ones inside it, and the static makers write to whatever path they are given. The tree
 * is removed together with the fixture, so paths taken from it are of no use afterwards.
 */
#pragma once

#include "core/PropertyList.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

// A machine tree under a temporary folder: bundles, desktop entries and the
// folders their leftovers lie in.
struct UninstallerFixture {
    explicit UninstallerFixture(Paths::Table table = Paths::Table::MacOS) : paths(Paths::forRoot(temp.path(), table))
    {
        EXPECT_TRUE(temp.isValid());
    }

    QString root() const { return temp.path(); }
    QString home() const { return paths.home(); }
    QString at(const QString &relative) const { return temp.path() + QLatin1Char('/') + relative; }
    QString inHome(const QString &relative) const { return paths.home() + QLatin1Char('/') + relative; }

    // A bundle folder with its identifier (none when empty) and `bytes` of content.
    static QString makeBundle(const QString &path, const QString &identifier, qint64 bytes = 100)
    {
        testsupport::makeDir(path + QStringLiteral("/Contents"));
        if (!identifier.isEmpty()) {
            QVariantMap info{{QStringLiteral("CFBundleIdentifier"), identifier}};
            EXPECT_TRUE(testsupport::writePlist(path + QStringLiteral("/Contents/Info.plist"), info));
        }
        // With 0 bytes no binary is written, yet the Contents folder exists, so the bundle is
        // small rather than missing.
        if (bytes > 0)
            testsupport::writeFile(path + QStringLiteral("/Contents/MacOS/binary"), QByteArray(int(bytes), 'x'));
        return path;
    }

    // Its window class is its name, which its leftovers carry.
    static QString makeDesktopEntry(const QString &path, const QString &name, const QString &extra = {})
    {
        testsupport::writeFile(
            path,
            QStringLiteral(
                "[Desktop Entry]\nType=Application\nName=%1\nName[de]=Anders\nExec=%1\nStartupWMClass=%1\n%2")
                .arg(name, extra)
                .toUtf8());
        return path;
    }

    static void makeFolderWithFile(const QString &path, qint64 bytes = 10)
    {
        testsupport::writeFile(path + QStringLiteral("/data"), QByteArray(int(bytes), 'd'));
    }

    static void link(const QString &target, const QString &linkPath)
    {
        testsupport::makeDir(QFileInfo(linkPath).path());
        // ASSERT_TRUE returns from the function when it fails, which compiles only where the
        // return type is void.
        ASSERT_TRUE(QFile::link(target, linkPath)) << linkPath.toStdString();
    }

    // Must stay declared before paths: members are initialised in this order, and paths is built
    // from temp.path().
    QTemporaryDir temp;
    Paths paths;
};
