/*
 * Checks the usage log, a file with one JSON object per line. The first test writes through a
 * JsonLinesUsageClient directly and reads the file back; the second installs a client in
 * UsageReporter, whose static calls then reach it from many threads. In both, the file is read
 * while the client still exists, so events must be in it without waiting for the client's
 * destruction.
 */
#include "platform/UsageReporter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <thread>
#include <vector>

TEST(UsageReporterTest, EventsAreAppendedAsOneJsonObjectPerLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data/com.quorvex.ZentidyPro/usage-events.jsonl");
    JsonLinesUsageClient client(path);
    client.start();
    // Qt keeps one hex digit per class, with group and others in the last two, so 0x0077 picks out
    // all their rights. The folder did not exist before start().
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, 0) << "only the user reads it";
    client.logCustomEvent("First Launch", {{"model", "MacBookPro18,1"}});
    client.logCustomEvent("LanguageEvent", {{"title", "Deutsch ChangePath Button"}, {"email", "None"}});

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Two events, each ended by a newline, split into three parts, the last one empty.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value("event").toString(), "First Launch");
    EXPECT_EQ(first.value("attributes").toObject().value("model").toString(), "MacBookPro18,1");
    EXPECT_FALSE(first.value("time").toString().isEmpty());
    EXPECT_EQ(QDateTime::fromString(first.value("time").toString(), Qt::ISODateWithMs).timeSpec(), Qt::UTC);
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(second.value("attributes").toObject().value("title").toString(), "Deutsch ChangePath Button");
    EXPECT_EQ(f.permissions() & 0x0077, 0);
}

TEST(UsageReporterTest, EventsFromManyThreadsStayWholeLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("usage.jsonl");
    auto client = std::make_shared<JsonLinesUsageClient>(path);
    UsageReporter::setClient(client);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            // Long values of one letter per thread: lines torn or run together would fail to parse
            // or change the count.
            for (int i = 0; i < 25; ++i)
                UsageReporter::logCustomEvent("E", {{"title", QString(200, QChar('a' + t))}});
        });
    for (auto &t : threads)
        t.join();
    // The client is shared by the whole process, so it is taken out again before other tests run.
    UsageReporter::setClient(nullptr);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int count = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        ++count;
        EXPECT_TRUE(QJsonDocument::fromJson(line).isObject());
    }
    // 8 threads with 25 events each.
    EXPECT_EQ(count, 200);
}
