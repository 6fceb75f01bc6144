/*
 * Pins down how the records passed around by a scan behave as values: their defaults, what
 * equality and hashing read, and what a copy shares with its source. Records are built through
 * make(), which hands back a shared reference, so a change through one holder is seen by the
 * others, while copying the record itself gives independent fields. The rarely set fields are run
 * through one parameterised test, with small functions to set, clear and read each of them. The
 * last tests fix the raw numbers of the scan states and the defaults of a folder node.
 */
#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "core/FolderInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <unordered_set>

namespace {

// Builds a record from the required arguments alone; whatever isn't named here keeps its default.
// Tests vary findex to get distinct records, and vary title or size to show that these don't take
// part in equality.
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
    // No hash value was passed: it starts out as the findex, 7 here. The hashing test below
    // depends on this link holding only at creation.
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

    // The two fields are independent once the record exists. With findex still 3 and hashValue now
    // 42, a and b are equal but hash differently, which a hash container doesn't allow for its
    // keys. Code that changes either field must not do so while the record sits in such a
    // container.
    b->hashValue = 42;
    EXPECT_TRUE(*a == *b) << "changing hashValue leaves equality";
    EXPECT_NE(qHash(*a), qHash(*b));
    c->findex = 3;
    EXPECT_TRUE(*a == *c) << "changing findex alone changes equality";
    // c was made with findex 4, so its hash value stays 4 after findex becomes 3. A new record(3)
    // hashes from 3, which is why equal records differ here.
    EXPECT_NE(qHash(*c), qHash(*record(3))) << "but not the hash";

    // Three separate objects go in, but the set compares the records and not the pointers. The
    // third has findex 0 like the first, so its other title doesn't matter and two entries remain.
    std::unordered_set<DetailInfoRef, DetailInfoRefHash, DetailInfoRefEqual> set{record(0), record(1),
                                                                                 record(0, "copy")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(DetailInfoTest, CopiedCategoriesShareTheirRecordsButNotTheirOwnFields)
{
    // Copying a category copies its list of references, not the records behind them. The write to
    // details[1] through the copy is therefore visible in the first category, while state and size
    // belong to each category alone.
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

// A field a record rarely carries, set on one record and read back.
struct RareField {
    const char *name;
    std::function<void(DetailInfo &, int)> set; // a value that differs per number
    std::function<void(DetailInfo &)> clear;
    std::function<std::optional<QString>(const DetailInfo &)> read;
};

class RareFieldTest : public ::testing::TestWithParam<RareField>
{};

TEST_P(RareFieldTest, CopiesOfARecordKeepTheirOwnValue)
{
    const RareField &field = GetParam();
    // Dereferencing copies the record out of its shared reference. From here on the test works on
    // plain values, where each object must own its field.
    DetailInfo original = *record(0);
    EXPECT_EQ(field.read(original), std::nullopt);
    field.set(original, 1);
    const std::optional<QString> first = field.read(original);
    ASSERT_TRUE(first.has_value());

    DetailInfo copy = original;
    EXPECT_EQ(field.read(copy), first) << "a copy reads the same value";
    // A shared box behind the field would let this write reach the original too; the check after
    // the next one is the one that would catch it.
    field.set(copy, 2);
    EXPECT_NE(field.read(copy), first);
    EXPECT_EQ(field.read(original), first) << "setting the copy leaves the original";

    // The copy has to be taken before the clear, since it is what shows that clearing one object
    // doesn't empty another.
    DetailInfo second = original;
    field.clear(original);
    EXPECT_EQ(field.read(original), std::nullopt);
    EXPECT_EQ(field.read(second), first) << "clearing the original leaves its copy";

    DetailInfo moved = std::move(second);
    EXPECT_EQ(field.read(moved), first);
    second = moved; // a moved-from record can be given a value again
    // The value 3 goes to the object that second was just assigned from. second must go on reading
    // the value made from 1, so assignment has to separate the two just as copy construction does.
    field.set(moved, 3);
    EXPECT_EQ(field.read(second), first);
}

INSTANTIATE_TEST_SUITE_P(
    DetailInfoTest, RareFieldTest,
    ::testing::Values(RareField{"image", [](DetailInfo &d, int n) { d.image = QStringLiteral("picture-%1").arg(n); },
                                [](DetailInfo &d) { d.image = std::nullopt; },
                                [](const DetailInfo &d) -> std::optional<QString> { return d.image; }},
                      RareField{
                          "id2", [](DetailInfo &d, int n) { d.id2.emplace(QString::number(n)); },
                          [](DetailInfo &d) { d.id2.reset(); },
                          [](const DetailInfo &d) { return d.id2 ? std::optional<QString>(*d.id2) : std::nullopt; }},
                      RareField{"seen",
                                [](DetailInfo &d, int n) {
                                    // The number goes into both members, so n = 1 reads back as
                                    // "/tmp/seen-1 1". A copy that carried over only the path or
                                    // only the size would be noticed.
                                    SeenStat seen;
                                    seen.path = "/tmp/seen-" + QByteArray::number(n);
                                    seen.size = n;
                                    d.seen = seen;
                                },
                                [](DetailInfo &d) { d.seen = std::optional<SeenStat>(); },
                                [](const DetailInfo &d) -> std::optional<QString> {
                                    const std::optional<SeenStat> seen = d.seen;
                                    if (!seen)
                                        return std::nullopt;
                                    // The path comes from the converted std::optional and the size
                                    // straight from the field, so both ways of reading it are
                                    // exercised and have to agree.
                                    return QString::fromUtf8(seen->path) + QLatin1Char(' ')
                                        + QString::number(d.seen->size);
                                }}),
    [](const ::testing::TestParamInfo<RareField> &info) { return std::string(info.param.name); });

TEST(DetailInfoTest, RareFieldsCompareAsOptionals)
{
    DetailInfo d = *record(0);
    EXPECT_TRUE(d.id2 == std::nullopt);
    // Unset and empty are different states: an unset field doesn't equal an empty text. Once an
    // empty text is assigned, the comparisons turn round.
    EXPECT_FALSE(d.id2 == QString());
    EXPECT_EQ(d.id2.value_or(QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_THROW(d.id2.value(), std::bad_optional_access);
    d.id2 = QString();
    EXPECT_TRUE(d.id2.has_value()) << "an empty text is a value";
    EXPECT_TRUE(d.id2 == QString());
    EXPECT_FALSE(d.id2 == std::nullopt);
    d.id2 = QStringLiteral("db");
    EXPECT_TRUE(d.id2 == QStringLiteral("db"));
    EXPECT_FALSE(d.id2 == QStringLiteral("other"));
    EXPECT_TRUE(d.id2 == std::optional<QString>(QStringLiteral("db")));
    EXPECT_FALSE(d.id2 == std::optional<QString>());
    DetailInfo other = *record(1);
    // Compares two fields of the same type, first with one side unset and then with equal texts
    // set separately, so the comparison has to look at the contents.
    EXPECT_FALSE(d.id2 == other.id2);
    other.id2 = QStringLiteral("db");
    EXPECT_TRUE(d.id2 == other.id2) << "equal values in separate boxes";
    EXPECT_EQ(d.id2.value(), QStringLiteral("db"));
    EXPECT_EQ(d.id2->size(), 2);
}

TEST(DetailInfoTest, ChildrenInfosCompareAllFieldsAndHashTheFirst)
{
    EXPECT_EQ(ChildrenInfos(), ChildrenInfos(0, 0, 0, 0));
    // The two differ in the last field alone, 3 against 4, which is enough for inequality. Their
    // hashes agree because only the first field, 5 in both, is read. That is allowed: equal
    // objects must hash alike, but unequal ones may collide.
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
    // Numbers outside 0 to 2 give no state at all instead of falling back to one of the three, so
    // a caller has to handle the empty result.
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
    // QUrl doesn't expand "~", so this default remains literal text and doesn't lead into a home
    // folder.
    EXPECT_EQ(n->url, QUrl("~/.nonepath"));
    EXPECT_TRUE(n->children.isEmpty());
    EXPECT_EQ(n->checked, 0);
    EXPECT_TRUE(n->dbNumber.isEmpty());
    const FolderUrl root(QStringLiteral("file:///a/"));
    EXPECT_EQ(root.type, QStringLiteral("Folder"));
    EXPECT_EQ(root.checked, 0);
    EXPECT_EQ(FolderInfo::keysToRead().size(), 11);
}
