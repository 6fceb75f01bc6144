// Every picture a screen asks for by a literal name is in the bundle: a
// name without an image draws nothing where a button or a badge should be.
#include "support/TestBundle.h"
#include "ui/kit/Images.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

QSet<QString> namesAskedForInTheSources()
{
    static const QRegularExpression call(QStringLiteral(R"(Images::named\(\s*(?:QStringLiteral\()?"([^"]+)\")"));
    QSet<QString> names;
    QDirIterator it(QStringLiteral(ZENTIDY_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // Names built from a pattern ("Battery-%1") are checked where they are made.
        for (auto match = call.globalMatch(text); match.hasNext();)
            if (const QString name = match.next().captured(1); !name.contains(QLatin1Char('%')))
                names.insert(name);
    }
    return names;
}

TEST(ImageNames, EveryLiteralNameAScreenUsesHasAnImage)
{
    testsupport::TestBundle bundle;
    const QSet<QString> names = namesAskedForInTheSources();
    // The two reveal and preview pictures of the similar-picture lists among them.
    ASSERT_TRUE(names.contains(QStringLiteral("OpenFile")));
    ASSERT_TRUE(names.contains(QStringLiteral("SimilaWatch")));
    for (const QString &name : names) {
        EXPECT_FALSE(Images::pathOf(name).isEmpty()) << name.toStdString();
        EXPECT_FALSE(Images::named(name).isNull()) << name.toStdString();
    }
}

} // namespace
