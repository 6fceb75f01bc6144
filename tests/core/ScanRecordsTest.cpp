#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "core/FolderInfo.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

DetailInfoRef record(qint64 findex, const QString &title = QStringLiteral("a"), qint64 size = 1)
{
    return DetailInfo::make(
        {.state = 0, .findex = findex, .title = title, .size = size, .description = {}, .childrenInfos = {}});
}

} // namespace

TEST(DetailInfoTest, RequiredArgumentsOnlyGiveEveryDefault)
{
    const DetailInfoRef d = record(7);
    EXPECT_TRUE(d->icon.isEmpty());
    EXPECT_FALSE(d->image.has_value());
    EXPECT_EQ(d->color, 0xFFFFFFFFu);
    EXPECT_EQ(d->kind, DetailKind::Folder);
    EXPECT_EQ(d->date, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(d->url.isEmpty());
    EXPECT_FALSE(d->isHidden);
    EXPECT_TRUE(d->canModify);
    EXPECT_TRUE(d->children.isEmpty());
    EXPECT_FALSE(d->id.has_value());
    EXPECT_FALSE(d->id2.has_value());
    EXPECT_EQ(d->hashValue, 7);
    EXPECT_FALSE(d->removeFromCategory);
}

TEST(DetailInfoTest, EqualityReadsFindexAndHashingReadsHashValue)
{
    const DetailInfoRef a = record(3, "one", 10);
    const DetailInfoRef b = record(3, "two", 99);
    const DetailInfoRef c = record(4, "one", 10);
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *c);

    b->hashValue = 42;
    EXPECT_TRUE(*a == *b) << "changing hashValue leaves equality";
    EXPECT_NE(qHash(*a), qHash(*b));
    c->findex = 3;
    EXPECT_TRUE(*a == *c) << "changing findex alone changes equality";
    EXPECT_NE(qHash(*c), qHash(*record(3))) << "but not the hash";

    std::unordered_set<DetailInfoRef, DetailInfoRefHash, DetailInfoRefEqual> set{record(0), record(1),
                                                                                 record(0, "copy")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(DetailInfoTest, CopiedCategoriesShareTheirRecordsButNotTheirOwnFields)
{
    CategoryInfo first(0, 0, "c", "img", std::nullopt, 0, "d", CategoryKind::Clean, {record(0), record(1)});
    CategoryInfo copy = first;
    copy.details[1]->state = 1;
    copy.state = 1;
    copy.size = 500;
    EXPECT_EQ(first.details[1]->state, 1);
    EXPECT_EQ(first.state, 0);
    EXPECT_EQ(first.size, 0);
    EXPECT_FALSE(first.realImage.has_value());
    EXPECT_FALSE(CategoryURL(0, {}, "icon").image.has_value());
}

TEST(DetailInfoTest, ChildrenInfosCompareAllFieldsAndHashTheFirst)
{
    EXPECT_EQ(ChildrenInfos(), ChildrenInfos(0, 0, 0, 0));
    const ChildrenInfos a(5, 1, 2, 3), b(5, 1, 2, 4);
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(DetailInfoTest, FolderWithURLAloneHasZeroTotals)
{
    const FolderRef f = Folder::make(QUrl("file:///x"));
    EXPECT_EQ(f->folderSize + f->folderNumber + f->fileSize + f->fileNumber, 0);
}

TEST(ScanStateTest, RawValuesConvertBothWays)
{
    EXPECT_EQ(scanStateFromRaw(0), ScanState::start);
    EXPECT_EQ(scanStateFromRaw(1), ScanState::end);
    EXPECT_EQ(scanStateFromRaw(2), ScanState::suspend);
    EXPECT_FALSE(scanStateFromRaw(3).has_value());
    EXPECT_FALSE(scanStateFromRaw(-1).has_value());
    EXPECT_EQ(rawValue(ScanState::suspend), 2);
}

TEST(FolderInfoRecordTest, NodeWithoutArgumentsCarriesTheDefaults)
{
    const FolderInfoRef n = FolderInfo::make();
    EXPECT_EQ(n->name, QStringLiteral("None"));
    EXPECT_EQ(n->size, 0);
    EXPECT_EQ(n->color, 0xFFFFFFFFu);
    EXPECT_EQ(n->date, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(n->url, QUrl("~/.nonepath"));
    EXPECT_TRUE(n->children.isEmpty());
    EXPECT_EQ(n->checked, 0);
    EXPECT_TRUE(n->dbNumber.isEmpty());
    const FolderUrl root(QStringLiteral("file:///a/"));
    EXPECT_EQ(root.type, QStringLiteral("Folder"));
    EXPECT_EQ(root.checked, 0);
    EXPECT_EQ(FolderInfo::keysToRead().size(), 11);
}
