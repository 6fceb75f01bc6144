// The helper's shared things, by account: connection door, byte budgets
// and worker shares, each on its own.
#include "helper/HelperListener.h"
#include "helper/HelperSharing.h"

#include <gtest/gtest.h>

#include <set>

#include <QJsonDocument>

using namespace helpersharing;

namespace {

using Holder = ConnectionSlots::Holder;

// Read once when the test program loads. The tests offset times from this one instant, so the ages
// they set up stay the same however slowly a test runs.
const Clock::time_point kNow = Clock::now();

// Builds `count` holders of one account with consecutive ids, each last active one millisecond
// before the previous one. A higher id is therefore older: four holders from id 100 with age 0
// make 103 the oldest, 3 ms behind 100. The distinct times are what let a test name the exact id
// to be closed.
std::vector<Holder> crowdOf(Account account, int count, quint64 firstId, Clock::duration age)
{
    std::vector<Holder> holders;
    for (int i = 0; i < count; ++i)
        holders.push_back({firstId + quint64(i), account, false, true, kNow - age - std::chrono::milliseconds(i)});
    return holders;
}

TEST(ConnectionSlots, AnAccountHasItsShareWhateverItsUids)
{
    // 256 places in all and 32 for one account. The crowd fills its account's share while 224
    // places stay free, so a refusal here can only come from the share.
    const ConnectionSlots door(256, 32);
    const auto holders = crowdOf(1000, 32, 1, std::chrono::seconds(0));
    EXPECT_FALSE(door.decide(holders, 1000, false, kNow).admit);
    EXPECT_FALSE(door.decide(holders, 1000, true, kNow).admit) << "an allowed account is held to its share too";
    // The door is far from full, so a second account gets in without anyone being closed for it.
    const auto other = door.decide(holders, 1001, false, kNow);
    EXPECT_TRUE(other.admit);
    EXPECT_FALSE(other.evict);
}

TEST(ConnectionSlots, RootIsNeverCountedNorTurnedAway)
{
    // With four places, ten root holders would already overfill the door if they counted. Account
    // 1000 getting in shows they don't, and the four holders added next really fill it, so root's
    // own admission afterwards can't be due to a free place.
    const ConnectionSlots door(4, 4);
    auto holders = crowdOf(kRoot, 10, 1, std::chrono::seconds(0));
    EXPECT_TRUE(door.decide(holders, 1000, false, kNow).admit) << "root's connections took a slot";
    for (const auto &h : crowdOf(1000, 4, 100, std::chrono::seconds(0)))
        holders.push_back(h);
    const auto root = door.decide(holders, kRoot, false, kNow);
    EXPECT_TRUE(root.admit);
    EXPECT_FALSE(root.evict);
}

// A full helper: who makes room for a newcomer, by the newcomer's account
// and the crowd's make-up.
struct FullCase {
    const char *name;
    int crowdAccounts;   // accounts sharing the full door equally
    bool allowed;        // the newcomer's account was allowed before
    Clock::duration age; // how long the crowd has been quiet
    bool admit;
    quint64 evicted; // the id closed for it (0: none)
};

class ConnectionSlotsFull : public ::testing::TestWithParam<FullCase>
{};

TEST_P(ConnectionSlotsFull, MakesRoomByTheRule)
{
    const FullCase &c = GetParam();
    const int total = 8;
    // The share equals the total, so no account's limit can decide the outcome; only the rule for
    // a full door is left to test.
    const ConnectionSlots door(total, total);
    std::vector<Holder> holders;
    for (int a = 0; a < c.crowdAccounts; ++a) {
        // The crowd has to fill the door exactly, so the number of accounts must divide 8. One
        // account gives ids 100 to 107, two give 100 to 103 and 200 to 203.
        const int share = total / c.crowdAccounts;
        for (const auto &h : crowdOf(Account(2000 + a), share, quint64(100 * (a + 1)), c.age))
            holders.push_back(h);
    }
    // An allowed connection is never the one closed, however old.
    holders.front().allowed = true;
    // An hour of silence makes holder 100 the oldest by far. A choice made by age alone would name
    // 100, which no case expects.
    holders.front().lastActive = kNow - std::chrono::hours(1);
    const auto decision = door.decide(holders, 1000, c.allowed, kNow);
    EXPECT_EQ(decision.admit, c.admit);
    // No holder has id 0, so it can stand for "nobody closed". With two accounts, 103 and 203 were
    // last active at the same moment, and the cases expect 103, the one listed first. A quiet time
    // of 2 s is enough for a newcomer that was never allowed, while 0 to 3 ms is not.
    EXPECT_EQ(decision.evict.value_or(0), c.evicted);
}

// Crowd ids: account 2000 holds 100.., account 2001 200..; the higher id
// is older, 100 the oldest of all but allowed.
INSTANTIATE_TEST_SUITE_P(
    Newcomers, ConnectionSlotsFull,
    ::testing::Values(FullCase{"AllowedAccountEvictsTheCrowdsOldestHoweverYoung", 2, true, {}, true, 103},
                      FullCase{"AnyNewcomerEvictsFromACrowdOfOneAccount", 1, false, {}, true, 107},
                      FullCase{"NeverAllowedFacingManyAccountsWaitsForTheQuiet", 2, false, {}, false, 0},
                      FullCase{"NeverAllowedTakesAQuietPlace", 2, false, std::chrono::seconds(2), true, 103}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ByteBudget, RoomGoesInTheOrderRequestsWaited)
{
    // The share equals the total, so only the total limits. Request 1 leaves 40 bytes free:
    // request 2 needs 60 and has to wait, and request 3 would fit with its 30 but must not
    // overtake it. Without that rule small requests could keep a large one waiting without end.
    ByteBudget budget(100, 100);
    budget.wait(1, 1000, 60);
    budget.wait(2, 1001, 60);
    budget.wait(3, 1002, 30);
    EXPECT_EQ(budget.grant(), std::vector<quint64>({1}))
        << "a later, smaller request went before the one waiting first";
    budget.release(1);
    // With request 1 gone, 60 and 30 fit together, 90 of 100, so one call grants both.
    EXPECT_EQ(budget.grant(), std::vector<quint64>({2, 3}));
    EXPECT_EQ(budget.held(), 90);
    budget.release(2);
    budget.release(3);
    EXPECT_EQ(budget.held(), 0);
}

TEST(ByteBudget, AnAccountBeyondItsShareHoldsUpNoOtherAccount)
{
    // A request stopped by its own account's share is stepped over, unlike one stopped by the
    // total. Request 2 would bring account 1000 to 80 against a share of 40, so request 3 goes
    // ahead and 80 bytes are held in all.
    ByteBudget budget(100, 40);
    budget.wait(1, 1000, 40);
    budget.wait(2, 1000, 40); // the crowd's second frame, beyond its share
    budget.wait(3, 1001, 40);
    EXPECT_EQ(budget.grant(), std::vector<quint64>({1, 3}));
    EXPECT_FALSE(budget.isGranted(2));
    EXPECT_EQ(budget.heldBy(1000), 40);
    budget.release(1);
    EXPECT_EQ(budget.grant(), std::vector<quint64>({2}));
}

TEST(ByteBudget, AnAccountsOwnRequestsKeepTheirOrder)
{
    // Request 2 would bring the account to 80, beyond its 50. Request 3 would make only 45 and
    // fit, yet it stays behind the account's earlier request, so an account's frames are granted
    // in the order they came.
    ByteBudget budget(100, 50);
    budget.wait(1, 1000, 40);
    budget.wait(2, 1000, 40);
    budget.wait(3, 1000, 5);
    EXPECT_EQ(budget.grant(), std::vector<quint64>({1})) << "its small request passed its own waiting one";
}

TEST(ByteBudget, RootIsGrantedAtOnceAndHoldsNothing)
{
    ByteBudget budget(10, 10);
    budget.wait(1, 1000, 10);
    EXPECT_EQ(budget.grant().size(), 1u);
    // The budget is full and root asks for a hundred times its size. It is granted by wait()
    // itself, with no grant() in between, and neither this request nor its release moves held().
    budget.wait(2, kRoot, 1000);
    EXPECT_TRUE(budget.isGranted(2));
    EXPECT_EQ(budget.held(), 10);
    budget.release(2);
    EXPECT_EQ(budget.held(), 10);
}

TEST(ByteBudget, AWithdrawnRequestLeavesTheQueue)
{
    ByteBudget budget(50, 50);
    budget.wait(1, 1000, 50);
    EXPECT_EQ(budget.grant().size(), 1u);
    budget.wait(2, 1001, 50);
    budget.wait(3, 1002, 50);
    // release() also takes back a request that is still waiting. If request 2 stayed queued, the
    // 50 bytes freed by request 1 would go to it, and request 3 would wait behind a sender that
    // has left.
    budget.release(2); // its sender went before it had room
    budget.release(1);
    EXPECT_EQ(budget.grant(), std::vector<quint64>({3}));
}

// An account allowed while a frame of it was held as a stranger's: what it
// holds in either budget counts in its share in both.
TEST(ByteBudget, AnAccountsShareCountsWhatItHoldsInTheOtherBudget)
{
    ByteBudget allowed(100, 20);
    ByteBudget strangers(100, 16);
    // The link goes one way per call, so both budgets need their own for a holding in either to
    // count in both.
    allowed.countAlso(&strangers);
    strangers.countAlso(&allowed);
    strangers.wait(1, 1000, 14);
    EXPECT_EQ(strangers.grant(), (std::vector<quint64>{1}));
    // Account 1000 holds 14 as a stranger, and 14 more would make 28 against the share of 20 here.
    // Request 3 belongs to another account and passes.
    allowed.wait(2, 1000, 14);
    allowed.wait(3, 1001, 14);
    EXPECT_EQ(allowed.grant(), (std::vector<quint64>{3}))
        << "what it holds as a stranger counts; no other account waits";
    // Nothing is released in `allowed` itself; its next grant() takes the change in the other
    // budget into account.
    strangers.release(1);
    EXPECT_EQ(allowed.grant(), (std::vector<quint64>{2}));
    // The same sum the other way round: 14 held in `allowed` plus 4 makes 18, beyond the 16 that
    // strangers may hold.
    strangers.wait(4, 1000, 4);
    EXPECT_TRUE(strangers.grant().empty()) << "what it holds as an allowed account counts too";
    allowed.release(2);
    EXPECT_EQ(strangers.grant(), (std::vector<quint64>{4}));
}

// A crowd of refused accounts fills the queue; the first request of an
// account polkit has not answered passes it, into the part kept for such.
TEST(ByteBudget, AFirstRequestPassesTheCrowdIntoTheKeptPart)
{
    // Of 100 bytes, 40 are kept for first requests, so others are granted only while the total
    // held stays within 60. Requests 1 and 2 reach that limit. Request 3 fits its account's share
    // of 50 but would make 80 in all, while request 4 may use the kept part and brings the total
    // to 70.
    ByteBudget budget(100, 50, 40);
    const std::set<Account> refused{1000, 1001};
    // Tells only what is known of the account. Whether a request is its first also depends on the
    // account holding nothing in the budget, which grant() finds out for itself.
    const auto asksFirst = [&](Account account) { return !refused.count(account); };
    budget.wait(1, 1000, 30);
    budget.wait(2, 1001, 30);
    budget.wait(3, 1000, 20);
    budget.wait(4, 1002, 10); // a newcomer's first request, behind the crowd
    EXPECT_EQ(budget.grant(asksFirst), (std::vector<quint64>{1, 2, 4}))
        << "the crowd took the kept part, or the newcomer waited behind it";
    EXPECT_EQ(budget.held(), 70);
    budget.wait(5, 1002, 10); // its second: it holds one already, and waits its turn
    EXPECT_TRUE(budget.grant(asksFirst).empty());
    budget.release(1);
    // Bytes held in the kept part count against the 60 too. After request 1 goes 40 are held:
    // request 3 makes 60 and fits, while request 5 would make 70 and stays.
    EXPECT_EQ(budget.grant(asksFirst), (std::vector<quint64>{3}));
    budget.release(4);
    EXPECT_EQ(budget.grant(asksFirst), (std::vector<quint64>{5})) << "holding nothing again, it asks first";
}

// One request of account 2000 against a crowd of account 1000, each case set at an edge of the 60
// open bytes or the 100 in all.
struct KeptCase {
    const char *name;
    std::vector<qint64> crowd; // requests of a refused account, granted first
    qint64 first;              // then a first request, or one of a refused account
    bool asksFirst;
    bool granted;
};

// GoogleTest finds this function through the argument's namespace. Without it a failing case would
// be shown as the raw bytes of the struct.
void PrintTo(const KeptCase &c, std::ostream *os)
{
    *os << c.name;
}

class ByteBudgetKept : public ::testing::TestWithParam<KeptCase>
{};

TEST_P(ByteBudgetKept, OnlyAFirstRequestTakesTheKeptPart)
{
    const KeptCase &c = GetParam();
    // The share is as large as the total, so it never stops a request and only the kept part
    // matters.
    ByteBudget budget(100, 100, 40);
    const auto asksFirst = [&](Account account) { return account == 2000 && c.asksFirst; };
    quint64 id = 1;
    for (const qint64 bytes : c.crowd)
        budget.wait(id++, 1000, bytes);
    // The crowd is granted before the tested request is queued, so the result depends on the room
    // left and not on who came first.
    budget.grant(asksFirst);
    budget.wait(id, 2000, c.first);
    budget.grant(asksFirst);
    EXPECT_EQ(budget.isGranted(id), c.granted);
    EXPECT_LE(budget.held(), 100);
}

// 60 + 40 reaches the total of 100 exactly and is granted, 60 + 41 is not. A refused account stops
// at 60: 60 + 10 waits, 30 + 30 fits. In the last case the crowd's third request would make 90 and
// waits, so the kept 40 bytes are still there for the first request.
INSTANTIATE_TEST_SUITE_P(Requests, ByteBudgetKept,
                         ::testing::Values(KeptCase{"FirstIntoTheKeptPart", {60}, 40, true, true},
                                           KeptCase{"FirstBeyondTheTotal", {60}, 41, true, false},
                                           KeptCase{"RefusedKeptOut", {60}, 10, false, false},
                                           KeptCase{"RefusedInTheRest", {30}, 30, false, true},
                                           KeptCase{"TheCrowdNeverTakesTheKeptPart", {30, 30, 30}, 40, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WorkerShares, AnAccountTakesItsShareAndRootAlwaysFindsOne)
{
    // Four workers, at most two for one account. Three are busy after account 1001 takes one, and
    // account 1002 is refused although the fourth is free, because root has none yet.
    WorkerShares workers(4, 2);
    EXPECT_TRUE(workers.take(1000));
    EXPECT_TRUE(workers.take(1000));
    EXPECT_FALSE(workers.take(1000)) << "beyond its share";
    EXPECT_TRUE(workers.take(1001));
    EXPECT_FALSE(workers.take(1002)) << "the last worker is root's";
    EXPECT_TRUE(workers.take(kRoot));
    EXPECT_FALSE(workers.take(kRoot)) << "every worker is busy";
    workers.give(1000);
    EXPECT_EQ(workers.running(1000), 1);
    // Three workers are busy again, but one of them is root's. The last free one is then no longer
    // held back, and account 1002 gets it.
    EXPECT_TRUE(workers.take(1002));
}

TEST(WorkerShares, RootLeavesOneForTheOthers)
{
    // Root is not bound by the share of two, yet it stops at three of four, so a busy root can't
    // shut out the other accounts.
    WorkerShares workers(4, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(workers.take(kRoot)) << i;
    EXPECT_FALSE(workers.take(kRoot));
    EXPECT_TRUE(workers.take(1000));
}

// What is taken apart of a frame before polkit's answer: its routing fields
// only, whatever their spelling; its folders stay text.
TEST(TurnedAway, KeptForTheirTimeThenLetGoOldestFirstAFewAtATime)
{
    // Room for ten ids, each kept for one second. An empty result from next() means no time to
    // wait for, and an empty one from keep() means nothing has to be closed to make room.
    TurnedAway kept(10, std::chrono::seconds(1));
    EXPECT_FALSE(kept.next());
    for (quint64 id = 1; id <= 5; ++id)
        EXPECT_FALSE(kept.keep(id, 1000 + Account(id % 2), kNow + std::chrono::milliseconds(id)));
    // Id 1 came 1 ms after kNow, so it falls due at 1001 ms, and the check at 999 ms still finds
    // nothing.
    EXPECT_EQ(kept.next(), kNow + std::chrono::seconds(1) + std::chrono::milliseconds(1));
    EXPECT_TRUE(kept.due(kNow + std::chrono::milliseconds(999), 10).empty()) << "none is due yet";
    const auto later = kNow + std::chrono::seconds(2);
    // The second argument caps how many ids one call hands out. Those handed out are forgotten, so
    // the next call goes on with 3.
    EXPECT_EQ(kept.due(later, 2), (std::vector<quint64>{1, 2}));
    EXPECT_EQ(kept.due(later, 10), (std::vector<quint64>{3, 4, 5}));
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_EQ(kept.keptBy(1000), 0);
    EXPECT_FALSE(kept.next());
}

TEST(TurnedAway, WhenFullTheAccountKeepingTheMostGivesUpItsOldest)
{
    TurnedAway kept(4, std::chrono::seconds(1));
    for (quint64 id = 1; id <= 3; ++id)
        kept.keep(id, 1000, kNow);
    kept.keep(4, 1001, kNow);
    // Account 1000 keeps three of the four places, more than anyone else, so its oldest id is
    // returned for closing and 5 takes the place.
    EXPECT_EQ(kept.keep(5, 1002, kNow), 1u) << "the crowd's oldest makes room";
    EXPECT_EQ(kept.keptBy(1000), 2);
    EXPECT_EQ(kept.keptBy(1002), 1);
    EXPECT_EQ(kept.keep(6, 1000, kNow), 6u) << "the crowd's newcomer is closed at once";
    // keep() compares with what the newcomer's account would keep afterwards. Account 1001 would
    // have two, and no account has more than two, so 7 itself comes back and is not stored.
    // Account 1003 would have one, fewer than the two of account 1000, so id 2 goes instead.
    EXPECT_EQ(kept.keep(7, 1001, kNow), 7u) << "no account keeps more than this one would";
    EXPECT_EQ(kept.keep(8, 1003, kNow), 2u);
    EXPECT_EQ(kept.size(), 4u);
    // Due at exactly one second, not only after it. Ids 6 and 7 are missing because they were
    // never kept.
    EXPECT_EQ(kept.due(kNow + std::chrono::seconds(1), 10), (std::vector<quint64>{3, 4, 5, 8}));
}

// A peer that takes at most `room` bytes now, or is gone.
struct Peer {
    explicit Peer(qint64 room, bool gone = false) : room(room), gone(gone) {}
    qint64 room;
    bool gone;
    QByteArray got;
    // Stands in for the socket write: -1 when the peer is gone, 0 when it has no room now,
    // otherwise the number of bytes taken, which may be fewer than offered.
    qint64 operator()(const char *data, qint64 size)
    {
        if (gone)
            return -1;
        const qint64 n = qMin(size, room);
        got.append(data, n);
        room -= n;
        return n;
    }
};

TEST(ReplyQueue, SendsFramesWholeInOrderAsThePeerTakesThem)
{
    ReplyQueue queue;
    const Clock::time_point first = kNow;
    EXPECT_TRUE(queue.post("abc", first)) << "the first reply wakes the loop";
    EXPECT_FALSE(queue.post("defg", first + std::chrono::seconds(1))) << "the loop is awake already";
    EXPECT_FALSE(queue.post(QByteArray())) << "nothing to send";
    Clock::time_point oldest;
    // waiting() returns the unsent bytes and, through the pointer, the time of the oldest frame
    // not yet sent whole. The empty post added nothing: 3 + 4 bytes are 7.
    EXPECT_EQ(queue.waiting(&oldest), 7);
    EXPECT_EQ(oldest, first);

    Peer peer(5);
    // std::ref keeps the queue working on this very peer; a copy would leave `room` and `got` here
    // unchanged. Five bytes cover "abc" and the first two of "defg", so the rest must later start
    // at "f".
    EXPECT_EQ(queue.send(std::ref(peer)), 5);
    EXPECT_EQ(peer.got, "abcde");
    EXPECT_EQ(queue.waiting(&oldest), 2);
    EXPECT_EQ(oldest, first + std::chrono::seconds(1)) << "the first frame went whole";
    // Taking nothing is not the same as being gone: the queue stays open and keeps its two bytes
    // for the next try.
    EXPECT_EQ(queue.send(std::ref(peer)), 0) << "the peer takes no more for now";
    peer.room = 100;
    EXPECT_EQ(queue.send(std::ref(peer)), 2);
    EXPECT_EQ(peer.got, "abcdefg");
    EXPECT_EQ(queue.waiting(), 0);
    EXPECT_EQ(queue.posted(), 7);
    EXPECT_EQ(queue.taken(), 7);
    EXPECT_TRUE(queue.post("h")) << "empty again: the next reply wakes the loop";
}

// Bytes posted and taken only grow: a mark of what was posted tells when a
// call's replies have been taken whole, whatever came after them.
TEST(ReplyQueue, AMarkOfWhatWasPostedIsPassedOnlyWhenAllBeforeItIsTaken)
{
    ReplyQueue queue;
    queue.post(QByteArray(1000, 'a'));
    const qint64 mark = queue.posted();
    queue.post(QByteArray(10, 'b'));
    // One byte short of the mark at 1000. The next single byte reaches it exactly, while the ten
    // bytes posted later are still waiting.
    Peer peer(999);
    queue.send(std::ref(peer));
    EXPECT_LT(queue.taken(), mark);
    peer.room = 1;
    queue.send(std::ref(peer));
    EXPECT_EQ(queue.taken(), mark);
    EXPECT_EQ(queue.waiting(), 10);
}

TEST(ReplyQueue, AGonePeerOrACloseDropsEverythingAndWhatComes)
{
    // The queue can end in two ways, by a peer that answers -1 or by close(), and must behave the
    // same after both.
    for (const bool closedByLoop : {false, true}) {
        ReplyQueue queue;
        queue.post("abc");
        if (closedByLoop) {
            queue.close();
        } else {
            Peer peer(0, true);
            // The failure is not passed on as -1; the caller learns of it from closed().
            EXPECT_EQ(queue.send(std::ref(peer)), 0);
        }
        EXPECT_TRUE(queue.closed());
        EXPECT_EQ(queue.waiting(), 0);
        // False here also means the loop is not woken for a reply that is dropped.
        EXPECT_FALSE(queue.post("def"));
        EXPECT_EQ(queue.waiting(), 0);
        Peer later(100);
        EXPECT_EQ(queue.send(std::ref(later)), 0);
        EXPECT_TRUE(later.got.isEmpty());
    }
}

struct DecodeCase {
    const char *name;
    QByteArray json;
    bool good;
    qint64 type;      // when good
    bool foldersText; // the folders stay in the frame for later
};

class HelperDecode : public ::testing::TestWithParam<DecodeCase>
{};

TEST_P(HelperDecode, TakesApartOnlyTheRoutingFields)
{
    const DecodeCase &c = GetParam();
    QString why;
    auto call = HelperListener::decode(c.json, &why);
    ASSERT_EQ(call.has_value(), c.good) << why.toStdString();
    // A refused frame leaves `call` empty, so nothing below may touch it.
    if (!c.good)
        return;
    // Points into `call`, so what takeFolders() fills in later is seen through this same pointer.
    // It is null if the frame was decoded as another kind of message.
    const auto *operation = std::get_if<privileged::OperationWithFolders>(&call->message);
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->type, c.type);
    EXPECT_TRUE(operation->folders.isEmpty()) << "folders taken apart before the answer";
    EXPECT_TRUE(operation->conditions.isEmpty()) << "conditions taken apart before the answer";
    EXPECT_EQ(!call->frame.isEmpty(), c.foldersText);
    if (c.foldersText) {
        ASSERT_TRUE(HelperListener::takeFolders(*call));
        EXPECT_EQ(operation->folders.value(QStringLiteral("/a")), (QList<qint64>{1, 2}));
        // Looks for the plain spelling in the JSON, which works because no good case writes this
        // key with escapes.
        EXPECT_EQ(operation->conditions.contains(QStringLiteral("/a")), c.json.contains("\"conditions\""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HelperDecode,
    ::testing::Values(
        DecodeCase{
            "Plain",
            R"({"call":"operationWithFolders","requestId":1,"type":1,"moduleIndex":0,"reply":true,"folders":{"/a":[1,2]}})",
            true, 1, true},
        DecodeCase{
            "EscapedKeys",
            R"({"c\u0061ll":"operationWithFolders","requestId":1,"type":1,"moduleIndex":0,"reply":true,"fold\u0065rs":{"/a":[1,2]}})",
            true, 1, true},
        DecodeCase{
            "UnknownMembersDropped",
            R"({"call":"operationWithFolders","junk":[[1,2],{"x":3}],"requestId":1,"type":2,"moduleIndex":0,"reply":true,"folders":{"/a":[1,2]}})",
            true, 2, true},
        DecodeCase{
            "FoldersTwice",
            R"({"call":"operationWithFolders","requestId":1,"type":1,"moduleIndex":0,"reply":true,"folders":{},"folders":{"/a":[1,2]}})",
            false, 0, false},
        DecodeCase{
            "WithConditions",
            R"({"call":"operationWithFolders","conditions":{"/a":{"comparedWith":{}}},"requestId":1,"type":1,"moduleIndex":0,"reply":true,"folders":{"/a":[1,2]}})",
            true, 1, true},
        DecodeCase{
            "ConditionsTwice",
            R"({"call":"operationWithFolders","conditions":{},"requestId":1,"type":1,"moduleIndex":0,"reply":true,"folders":{"/a":[1,2]},"conditions":{"/a":{}}})",
            false, 0, false},
        DecodeCase{
            "RoutingFieldAsList",
            R"({"call":"operationWithFolders","requestId":[1],"type":1,"moduleIndex":0,"reply":true,"folders":{}})",
            false, 0, false},
        DecodeCase{"NotAnObject", R"(["call"])", false, 0, false},
        DecodeCase{"Unfinished", R"({"call":"operationWithFolders","requestId":1)", false, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
