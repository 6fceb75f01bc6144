#include "fs/NameTypes.h"

#include <QMimeDatabase>

#include <gtest/gtest.h>

namespace {

// Pairs of names that share a tail but not a type, asked in this order so
// that the first one's answer is kept before the second is asked: a name,
// a wildcard or a prefix glob must still win over the tail's kept answer.
const char *const kNames[] = {
    "notes.txt",  "CMakeLists.txt", "other.dat",   "winmail.dat",
    "bar.1",      "libfoo.so.1",    "photo.jpg",   "PHOTO.JPG",
    "archive.gz", "backup.tar.gz",  "plain",       "Makefile",
    "draft",      "README",         "a.txt~",      "b~",
    "file,v",     "x.anim5",        "report.pdf",  "123.vdr",
    "a.",         "a..b",           ".hidden",     "noext.unknownext",
    "sconscript", "sconscript.py",  "meson.build", "x.build",
    "data.bin",   "dir/inside.png",
};

QString qtsAnswer(const QString &name)
{
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
}

TEST(NameTypesTest, EveryNameGetsTheDatabasesOwnAnswerWhenAskedAgainToo)
{
    for (int round = 0; round < 2; ++round) {
        for (const char *n : kNames) {
            const QString name = QString::fromUtf8(n);
            const QString bare = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
            SCOPED_TRACE(std::string(n) + (round ? " (again)" : ""));
            EXPECT_EQ(NameTypes::mimeNameOf(name).toStdString(), qtsAnswer(bare).toStdString());
            EXPECT_EQ(NameTypes::globTypeOf(name).has_value(), !QMimeDatabase().mimeTypesForFileName(bare).isEmpty());
        }
    }
}

TEST(NameTypesTest, ANameItsGlobsClaimIsNotTakenForItsTail)
{
    // Only meaningful with the desktop's database; both then differ.
    if (qtsAnswer(QStringLiteral("winmail.dat")) == qtsAnswer(QStringLiteral("other.dat")))
        GTEST_SKIP() << "no glob for winmail.dat in this database";
    EXPECT_EQ(NameTypes::mimeNameOf(QStringLiteral("zz.dat")), qtsAnswer(QStringLiteral("zz.dat")));
    EXPECT_NE(NameTypes::mimeNameOf(QStringLiteral("winmail.dat")), NameTypes::mimeNameOf(QStringLiteral("zz.dat")));
    EXPECT_FALSE(NameTypes::globTypeOf(QStringLiteral("zz.dat")).has_value());
}

} // namespace
