/*
 * Checks a BK-tree of picture hashes, from the distance between two HashTerm values up to building
 * and querying a whole tree. put() stores a name under its term, and query() returns the names
 * within a threshold and claims the nodes they came from, so later queries on the same tree no
 * longer return them. The order of the queries in a test therefore matters. bitsAt() builds terms
 * from the positions that are set, which lets distances be counted by hand. A randomized test
 * compares the tree with a plain search over its entries.
 */
#include "engines/similar/BKTreeService.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <bit>
#include <vector>

namespace {

using pictures::bitsAt;

QSet<QString> names(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *n : list)
        set.insert(QString::fromLatin1(n));
    return set;
}

// --- distance

struct DistanceCase {
    const char *name;
    QList<qint64> pic1;
    QList<qint64> pic2;
    int expected;
};

class Distance : public ::testing::TestWithParam<DistanceCase>
{};

// The distance is not symmetric: only positions of the first list are looked at, so whatever the
// second has beyond them is ignored.
TEST_P(Distance, CountsDifferingPositionsOfTheFirstList)
{
    const DistanceCase &c = GetParam();
    EXPECT_EQ(BKTreeService::calculateHamming(HashTerm(c.pic1), HashTerm(c.pic2)), c.expected);
}

// In TwoOfFour positions 1 and 3 differ. Values other than 0 and 1 are only tested for equality,
// so 2 against 3 counts as one difference, however far apart the numbers are.
const DistanceCase kDistanceCases[] = {
    {"TwoOfFour", {0, 1, 1, 0}, {0, 0, 1, 1}, 2},
    {"LongerSecondListIsCutToTheFirst", {0, 1}, {0, 1, 1, 1}, 0},
    {"RandomValuesComparedForEquality", {4, 2, 0, 3}, {4, 3, 0, 1}, 2},
    {"BinaryAgainstRandom", {0, 1, 1, 0}, {0, 4, 1, 2}, 2},
    {"Identical", {1, 0, 1}, {1, 0, 1}, 0},
    {"BothEmpty", {}, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(BKTreeService, Distance, ::testing::ValuesIn(kDistanceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BKTreeService, PackedDistanceAgreesWithValueByValue)
{
    // The fixed seed makes a failure repeatable.
    QRandomGenerator random(42);
    for (int i = 0; i < 500; ++i) {
        // bounded(65) gives 0 to 64, so empty and completely filled terms both occur.
        const int size = int(random.bounded(65));
        const HashTerm a = HashTerm::fromBits(random.generate64(), size);
        const HashTerm b = HashTerm::fromBits(random.generate64(), int(random.bounded(65)));
        ASSERT_TRUE(a.isPacked() && b.isPacked());
        int expected = 0;
        // The slow reference: a position of a that b does not have counts as different. With 4
        // values in a and 2 in b, at least 2 differences result.
        for (int p = 0; p < size; ++p)
            if (p >= b.size() || a.at(p) != b.at(p))
                ++expected;
        ASSERT_EQ(HashTerm::distance(a, b), expected) << "sizes " << size << " and " << b.size();
    }
}

TEST(BKTreeService, ABinaryListIsPackedBitByPosition)
{
    const HashTerm term({1, 0, 0, 1, 1});
    EXPECT_TRUE(term.isPacked());
    // The value at position p becomes bit p, so the ones at 0, 3 and 4 give 1 + 8 + 16 = 25.
    EXPECT_EQ(term.bits(), 0b11001u);
    EXPECT_EQ(term.values(), QList<qint64>({1, 0, 0, 1, 1}));
    // Packing needs values of 0 or 1 and at most 64 of them; the 2 breaks the first condition and
    // the 65 values below the second.
    EXPECT_FALSE(HashTerm({1, 0, 2}).isPacked());
    EXPECT_FALSE(HashTerm(QList<qint64>(65, 1)).isPacked());
}

// --- insertion

TEST(BKTreeService, EmptyTreeAnswersNothingAndFirstPutMakesTheRoot)
{
    BKTreeService tree;
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_TRUE(tree.query(bitsAt({}), QStringLiteral("x"), 64).isEmpty());
    tree.put(bitsAt({1}), QStringLiteral("/a.jpg"));
    ASSERT_NE(tree.root(), nullptr);
    EXPECT_EQ(tree.root()->name, QStringLiteral("/a.jpg"));
    tree.put(bitsAt({2}), QStringLiteral("/b.jpg"));
    tree.put(bitsAt({1}), QStringLiteral("/c.jpg"));
    // put() leaves the counter alone; it is filled by nodeCount().
    EXPECT_EQ(tree.count(), 0);
}

TEST(BKTreeService, IdenticalTermsShareOneNode)
{
    BKTreeService tree;
    tree.put(bitsAt({0, 5}), QStringLiteral("/p/a.jpg"));
    tree.put(bitsAt({0, 5}), QStringLiteral("/p/a.jpg")); // same name: stored once
    for (int i = 0; i < 3; ++i)
        tree.put(bitsAt({0, 5}), QStringLiteral("/p/b.jpg")); // another name: once, however often
    BKTreeService::Node *root = tree.root();
    // A term at distance 0 gets no child node. The first name stays in the node itself, and
    // further names go to sameName.
    EXPECT_TRUE(root->children.empty());
    EXPECT_EQ(root->sameName, QStringList({QStringLiteral("/p/b.jpg")}));
    EXPECT_EQ(tree.query(bitsAt({0, 5}), QString(), 0).toSet(), names({"/p/a.jpg", "/p/b.jpg"}));
}

TEST(BKTreeService, OnlyTheSameNameIsNotStoredAgain)
{
    BKTreeService tree;
    tree.put(bitsAt({3}), QStringLiteral("/p/h.png.jpg"));
    tree.put(bitsAt({3}), QStringLiteral("/p/h.png")); // contained in the node's name, yet another picture
    // Both names are put once more to show that the check covers the node's own name as well as
    // the sameName list.
    tree.put(bitsAt({3}), QStringLiteral("/p/h.png.jpg"));
    tree.put(bitsAt({3}), QStringLiteral("/p/h.png"));
    EXPECT_EQ(tree.root()->sameName, QStringList({QStringLiteral("/p/h.png")}));
    EXPECT_EQ(tree.query(bitsAt({3}), QString(), 0).toSet(), names({"/p/h.png.jpg", "/p/h.png"}));
}

// A child is stored under its distance to its parent, and when that key is taken the new term
// moves down into the child found there. "three" is only 1 away from "two" but still hangs under
// the root, because key 3 was free.
TEST(BKTreeService, OtherTermsHangUnderTheirDistance)
{
    BKTreeService tree;
    tree.put(bitsAt({}), QStringLiteral("root"));
    tree.put(bitsAt({1, 2}), QStringLiteral("two"));
    tree.put(bitsAt({1, 2, 3}), QStringLiteral("three"));
    tree.put(bitsAt({4, 5}), QStringLiteral("two-again")); // distance 2 from root, 4 from "two"
    BKTreeService::Node *root = tree.root();
    ASSERT_EQ(root->children.size(), 2u);
    BKTreeService::Node *two = root->children.at(2).get();
    EXPECT_EQ(two->name, QStringLiteral("two"));
    EXPECT_EQ(root->children.at(3)->name, QStringLiteral("three"));
    ASSERT_EQ(two->children.size(), 1u);
    EXPECT_EQ(two->children.at(4)->name, QStringLiteral("two-again"));
}

// --- query

TEST(BKTreeService, ThresholdZeroTakesOnlyEqualTerms)
{
    BKTreeService tree;
    tree.put(bitsAt({}), QStringLiteral("a"));
    tree.put(bitsAt({}), QStringLiteral("b"));
    tree.put(bitsAt({7}), QStringLiteral("c"));
    EXPECT_EQ(tree.query(bitsAt({}), QStringLiteral("a"), 0).toSet(), names({"a", "b"}));
    // The root is 1 away from this term, so it gives no name, but it still leads to the child
    // under key 1.
    EXPECT_EQ(tree.query(bitsAt({7}), QStringLiteral("c"), 0).toSet(), names({"c"}));
}

TEST(BKTreeService, AClaimedNodeGivesNothingButItsChildrenAreStillSearched)
{
    BKTreeService tree;
    tree.put(bitsAt({}), QStringLiteral("A"));
    tree.put(bitsAt({0, 1}), QStringLiteral("B")); // child of A under key 2
    // With threshold 0 only key 0 is in the window, so B under key 2 is not visited and remains
    // unclaimed.
    EXPECT_EQ(tree.query(bitsAt({}), QStringLiteral("A"), 0).toSet(), names({"A"}));
    EXPECT_TRUE(tree.root()->hasChoose);
    EXPECT_FALSE(tree.root()->children.at(2)->hasChoose);
    // A is within 2 of B's term but already claimed.
    EXPECT_EQ(tree.query(bitsAt({0, 1}), QStringLiteral("B"), 2).toSet(), names({"B"}));
    // Both nodes are claimed by now, so even a threshold that covers all 64 positions brings
    // nothing.
    EXPECT_TRUE(tree.query(bitsAt({0, 1}), QStringLiteral("B"), 64).isEmpty());
}

TEST(BKTreeService, QueryNameTakesPartInNoComparison)
{
    BKTreeService tree;
    tree.put(bitsAt({}), QStringLiteral("a"));
    // The asking name is not added by itself: only nodes within reach give names.
    EXPECT_TRUE(tree.query(bitsAt({1, 2, 3}), QStringLiteral("stranger"), 2).isEmpty());
    // The term is 3 away from the root. The query before, with threshold 2, gave nothing and so
    // left the node unclaimed for this one.
    EXPECT_EQ(tree.query(bitsAt({1, 2, 3}), QStringLiteral("stranger"), 3).toSet(), names({"a"}));
}

// The key window, seen directly: children planted under keys 1 to 12 all
// hold the queried term itself (so every visited child gives its name),
// under a root at distance 5 from that term.
struct WindowCase {
    int threshold;
    int lowest;
    int highest;
};

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << "threshold " << c.threshold;
}

class KeyWindow : public ::testing::TestWithParam<WindowCase>
{};

TEST_P(KeyWindow, VisitsTheKeysFromDistanceMinusToDistancePlusThreshold)
{
    const HashTerm term = bitsAt({0, 1, 2, 3, 4});
    BKTreeService tree;
    tree.put(bitsAt({}), QStringLiteral("root"));
    // The children are planted by hand because put() would file this term under its true distance
    // 5 alone. Keys up to 12 reach beyond the highest window end of 10, so a window that is too
    // wide would show.
    for (int key = 1; key <= 12; ++key)
        tree.root()->children.emplace(key, std::make_unique<BKTreeService::Node>(term, QString::number(key)));
    QSet<QString> expected;
    for (int key = GetParam().lowest; key <= GetParam().highest; ++key)
        expected.insert(QString::number(key));
    // The root is 5 away from the term, so it gives its own name only from threshold 5 on.
    if (GetParam().threshold >= 5)
        expected.insert(QStringLiteral("root"));
    EXPECT_EQ(tree.query(term, QString(), GetParam().threshold).toSet(), expected);
}

// For threshold 2 the window is 5 - 2 = 3 to 5 + 2 = 7. For threshold 5 it would start at 0, but
// the lowest planted key is 1.
INSTANTIATE_TEST_SUITE_P(BKTreeService, KeyWindow,
                         ::testing::Values(WindowCase{2, 3, 7}, WindowCase{4, 1, 9}, WindowCase{5, 1, 10}),
                         [](const auto &info) { return "Threshold" + std::to_string(info.param.threshold); });

TEST(BKTreeService, ThresholdZeroOnAnEqualNodeVisitsNoChild)
{
    const HashTerm term = bitsAt({8});
    BKTreeService tree;
    tree.put(term, QStringLiteral("root"));
    // Its term equals the queried one, so its name would be returned if the node were visited.
    // With distance 0 and threshold 0 the window holds key 0 alone.
    tree.root()->children.emplace(1, std::make_unique<BKTreeService::Node>(term, QStringLiteral("planted")));
    EXPECT_EQ(tree.query(term, QString(), 0).toSet(), names({"root"}));
}

// The key window must never hide a name within the threshold, and claims
// must make every name come back once: compare with a plain scan of all terms.
TEST(BKTreeService, QueriesMatchABruteForceSearchWithClaims)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 20; ++round) {
        BKTreeService tree;
        std::vector<std::pair<QString, HashTerm>> entries;
        // Clustered terms: flips of a few base hashes, plus repeats.
        std::vector<quint64> bases;
        for (int b = 0; b < 5; ++b)
            bases.push_back(random.generate64());
        for (int i = 0; i < 300; ++i) {
            quint64 bits = bases[random.bounded(quint32(bases.size()))];
            const int flips = int(random.bounded(12));
            // Up to 11 flips are made, and a bit drawn twice goes back to its old value, so the
            // distance to the base may be smaller than flips. Near and equal terms therefore occur
            // often, which purely random ones would hardly give.
            for (int f = 0; f < flips; ++f)
                bits ^= quint64(1) << random.bounded(64);
            // The running number keeps the names distinct, which the sets below and the final
            // count rely on.
            const QString name = QStringLiteral("/pics/%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            entries.emplace_back(name, HashTerm::fromBits(bits, 64));
            tree.put(entries.back().second, name);
        }
        // Follows the claims made inside the tree; it has to grow after each query, or the next
        // expected set would be too large.
        QSet<QString> taken;
        const int threshold = int(random.bounded(12));
        for (const auto &[name, term] : entries) {
            // Names within reach not yet taken, except those sharing a node with
            // a taken name (a node is claimed as a whole).
            QSet<QString> expected;
            for (const auto &[other, otherTerm] : entries)
                if (!taken.contains(other) && HashTerm::distance(otherTerm, term) <= threshold)
                    expected.insert(other);
            const QSet<QString> got = tree.query(term, name, threshold).toSet();
            for (const QString &n : got)
                ASSERT_FALSE(taken.contains(n)) << n.toStdString() << " returned twice";
            // Equal terms share a node, so the brute force set matches exactly.
            ASSERT_EQ(got, expected) << "round " << round << " threshold " << threshold;
            taken += got;
        }
        // A term is at distance 0 from itself, so a name not returned earlier comes back with its
        // own query at the latest, and all 300 end up in taken.
        EXPECT_EQ(taken.size(), qsizetype(entries.size()));
    }
}

// --- count and bulk build

TEST(BKTreeService, NodeCountAddsSameNamesAndChildren)
{
    BKTreeService tree;
    tree.put(bitsAt({}), QStringLiteral("root"));
    tree.put(bitsAt({}), QStringLiteral("root-twin"));
    tree.put(bitsAt({1}), QStringLiteral("leaf"));
    tree.put(bitsAt({1}), QStringLiteral("leaf-twin"));
    tree.put(bitsAt({1, 2}), QStringLiteral("mid"));
    tree.put(bitsAt({3, 4}), QStringLiteral("deep")); // 2 from root, so under mid (key 4)
    // Has to be called before count() is read, starting from the root.
    tree.nodeCount(*tree.root());
    // leaf: 1 + 1, then its own twins 1; mid: 0 + 1, then deep: 0 + 1 and deep's twins 0.
    EXPECT_EQ(tree.count(), 5);
}

TEST(BKTreeService, MkBKTreePutsEveryEntry)
{
    QHash<QString, HashTerm> elems;
    elems.insert(QStringLiteral("a"), bitsAt({1}));
    elems.insert(QStringLiteral("b"), bitsAt({1}));
    elems.insert(QStringLiteral("c"), bitsAt({9, 10, 11}));
    const auto tree = BKTreeService::mkBKTree(elems);
    // The hash has no fixed order, so any of the entries may become the root. A threshold of 64
    // covers the largest possible distance between 64-bit terms, which makes the result
    // independent of the shape of the tree.
    EXPECT_EQ(tree->query(bitsAt({1}), QString(), 64).toSet(), names({"a", "b", "c"}));
}

} // namespace
