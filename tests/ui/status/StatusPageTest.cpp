// The status page over a machine made of files.
#include "ui/status/BottomStatusMainViewController.h"
#include "ui/status/StatusRingView.h"
#include "ui/status/StatusScenes.h"
#include "ui/status/StatusViewController.h"
#include "ui/shell/ShellScenes.h"

#include "StatusFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include <memory>

using namespace statustest;

namespace {

QStringList names(const StatusTableView *table)
{
    QStringList texts;
    for (qsizetype r = 0; r < table->machineInfo().size(); ++r)
        texts << table->titleText(r) + QLatin1Char(' ') + table->percentText(r);
    return texts;
}

class StatusPageTest : public ::testing::Test
{
protected:
    void show()
    {
        page.resize(900, 560);
        page.viewWillAppear();
        page.viewDidAppear();
    }
    QStringList timers() const
    {
        QStringList found;
        for (QTimer *timer : page.findChildren<QTimer *>()) {
            if (timer->objectName().endsWith(QLatin1String("Timer")) && timer->isActive())
                found << timer->objectName() + QLatin1Char('/') + QString::number(timer->interval());
        }
        found.sort();
        return found;
    }

    StatusMachine machine;
    BottomStatusMainViewController page;
};

TEST_F(StatusPageTest, ShowingFillsEverySectionAtOnce)
{
    machine.addBattery(3000, 6000);
    show();
    EXPECT_EQ(names(page.cpu.table), (QStringList{"Idle: 91.00%", "User: 6.00%", "System: 3.00%"}));
    EXPECT_EQ(page.cpu.ring->arcs().size(), 2);
    EXPECT_EQ(page.cpu.ring->title(), QStringLiteral("CPU"));
    // free(1)'s split of the 16 GiB: 5 used (2 unevictable, 1 compressed,
    // 2 active), 9 of cache given back on demand, 2 free.
    EXPECT_EQ(
        names(page.memory.table),
        (QStringList{"Inactive: 56.25%", "Wired: 12.50%", "Active: 12.50%", "Free: 12.50%", "Compressed: 6.25%"}));
    // Used as df counts it: 100 GB less 45 GB free; 40 GB available to the
    // user; the 5 GB reserved for root are the system's: the ring is whole.
    EXPECT_EQ(names(page.disk.table), (QStringList{"Other: 55.00%", "Available: 40.00%", "System: 5.00%"}));
    double sweep = 0;
    for (const StatusRows::Arc &arc : page.disk.ring->arcs())
        sweep += arc.sweep;
    // The last row is the ring's own track: the arcs drawn stop where it starts.
    EXPECT_DOUBLE_EQ(sweep + 3.6 * 5.0, 360.0);
    EXPECT_EQ(page.batteryTextField->text(), QStringLiteral("3:00"));
    EXPECT_EQ(page.batteryImageView->property("imageName").toString(), QStringLiteral("Battery-3"));
    EXPECT_FALSE(page.batteryImageView->isHidden());
}

TEST_F(StatusPageTest, CpuFollowsThePresentLoad)
{
    show();
    hostfixtures::writeProcStat(machine.root.path(), {.user = 1100, .nice = 0, .system = 300, .idle = 10600});
    page.setCPU();
    EXPECT_EQ(names(page.cpu.table), (QStringList{"Idle: 75.00%", "User: 25.00%"}));
}

// A refresh whose sample draws the same picture paints nothing: an idle
// machine's page must not repaint its rings every few seconds.
TEST_F(StatusPageTest, ARefreshThatChangesNothingDrawnPaintsNothing)
{
    show();
    page.show();
    PaintCounter ring(page.cpu.ring);
    PaintCounter table(page.cpu.table);
    PaintCounter memoryTable(page.memory.table);

    hostfixtures::writeProcStat(machine.root.path(), {.user = 1100, .nice = 0, .system = 300, .idle = 10600});
    page.setCPU();
    ASSERT_TRUE(testsupport::spinUntil([&] { return ring.paints > 0 && table.paints > 0; }));

    const int ringBefore = ring.paints;
    const int tableBefore = table.paints;
    // The same load again: the ticks grow as they did before.
    hostfixtures::writeProcStat(machine.root.path(), {.user = 1600, .nice = 0, .system = 300, .idle = 12100});
    page.setCPU();
    EXPECT_EQ(names(page.cpu.table), (QStringList{"Idle: 75.00%", "User: 25.00%"}));
    // Another section that did change paints: by then the CPU's would have too.
    hostfixtures::writeMeminfo(
        machine.root.path(),
        {{"MemTotal", 16 * GiBkB}, {"MemFree", 6 * GiBkB}, {"Active", 2 * GiBkB}, {"Inactive", 1 * GiBkB}});
    page.setMemory();
    const int memoryBefore = memoryTable.paints;
    ASSERT_TRUE(testsupport::spinUntil([&] { return memoryTable.paints > memoryBefore; }));
    EXPECT_EQ(ring.paints, ringBefore);
    EXPECT_EQ(table.paints, tableBefore);
}

// A moved ring repaints over its card without Qt's painting thread pool:
// a page left open must not wake a handful of threads on every refresh.
TEST_F(StatusPageTest, ARingThatMovesWakesNoPaintingThreads)
{
    show();
    page.show();
    PaintCounter ring(page.cpu.ring);
    PaintCounter table(page.cpu.table);
    ASSERT_TRUE(testsupport::spinUntil([&] { return ring.paints > 0 && table.paints > 0; }));
    const QMap<QString, qint64> before = restingPoolThreads();

    hostfixtures::writeProcStat(machine.root.path(), {.user = 1100, .nice = 0, .system = 300, .idle = 10600});
    page.setCPU();
    const int ringBefore = ring.paints;
    const int tableBefore = table.paints;
    ASSERT_TRUE(testsupport::spinUntil([&] { return ring.paints > ringBefore && table.paints > tableBefore; }));
    EXPECT_EQ(restingPoolThreads(), before);
}

TEST_F(StatusPageTest, OneTimerOfEachKindWhileShownNoneWhileHidden)
{
    show();
    const QStringList expected{"batteryTimer/5000", "cpuTimer/3000", "diskTimer/3000", "memoryTimer/3000"};
    EXPECT_EQ(timers(), expected);
    for (int i = 0; i < 3; ++i) {
        page.viewWillAppear(); // an appearance change runs the will-appear steps again
        page.setDrakTopShadowView();
    }
    EXPECT_EQ(timers(), expected);
    page.viewDidDisappear();
    EXPECT_TRUE(timers().isEmpty());
    show();
    EXPECT_EQ(timers(), expected);
}

TEST_F(StatusPageTest, AMinimizedWindowRefreshesNothing)
{
    show();
    page.show();
    const QStringList expected{"batteryTimer/5000", "cpuTimer/3000", "diskTimer/3000", "memoryTimer/3000"};
    ASSERT_EQ(timers(), expected);
    page.showMinimized();
    EXPECT_TRUE(timers().isEmpty());
    // Restored, the page shows the present load at once and refreshes again.
    hostfixtures::writeProcStat(machine.root.path(), {.user = 1100, .nice = 0, .system = 300, .idle = 10600});
    page.showNormal();
    EXPECT_EQ(timers(), expected);
    EXPECT_EQ(names(page.cpu.table), (QStringList{"Idle: 75.00%", "User: 25.00%"}));
    page.showMinimized();
    page.showNormal();
    EXPECT_EQ(timers(), expected);
}

TEST_F(StatusPageTest, WithoutABatteryTheLineHidesForGood)
{
    show();
    EXPECT_TRUE(page.batteryImageView->isHidden());
    EXPECT_TRUE(page.batteryTextField->isHidden());
    EXPECT_FALSE(page.showBattery);
    // A battery appearing later is not looked for again while the page lives.
    machine.addBattery(3000, 6000);
    page.setBattery();
    EXPECT_TRUE(page.batteryTextField->isHidden());
}

struct IconCase {
    qint64 now, full;
    const char *image;
};

class StatusBatteryIcon : public StatusPageTest, public ::testing::WithParamInterface<IconCase>
{};

TEST_P(StatusBatteryIcon, FifthsOfTheCharge)
{
    machine.addBattery(GetParam().now, GetParam().full);
    show();
    EXPECT_EQ(page.batteryImageView->property("imageName").toString(), QString::fromUtf8(GetParam().image));
}

INSTANTIATE_TEST_SUITE_P(Charges, StatusBatteryIcon,
                         ::testing::Values(IconCase{0, 1000, "Battery-1"}, IconCase{190, 1000, "Battery-1"},
                                           IconCase{200, 1000, "Battery-2"}, IconCase{990, 1000, "Battery-5"},
                                           IconCase{1000, 1000, "Battery-5"},
                                           // A full charge of 0: no NaN reaches the icon.
                                           IconCase{0, 0, "Battery-1"}));

TEST_F(StatusPageTest, FirmwareNamesTheMachine)
{
    testsupport::writeFile(machine.root.filePath("sys/class/dmi/id/sys_vendor"), "LENOVO\n");
    testsupport::writeFile(machine.root.filePath("sys/class/dmi/id/product_name"), "20XW0055GE\n");
    testsupport::writeFile(machine.root.filePath("sys/class/dmi/id/product_version"), "ThinkPad X1 Carbon Gen 9\n");
    show();
    EXPECT_EQ(page.computerName->text(), QStringLiteral("20XW0055GE"));
    EXPECT_EQ(page.computerDesc->text(), QStringLiteral("LENOVO ThinkPad X1 Carbon Gen 9"));
}

TEST_F(StatusPageTest, RegisteredOverTheShellsStandIns)
{
    registerShellScenes();
    registerStatusScenes();
    std::unique_ptr<ViewController> status(
        SceneFactory::instantiateViewController(QStringLiteral("Main"), QLatin1String(MainPageScene::status)));
    EXPECT_TRUE(qobject_cast<BottomStatusMainViewController *>(status.get()));
    std::unique_ptr<ViewController> popover(SceneFactory::loadNib(QStringLiteral("StatusViewController")));
    EXPECT_TRUE(qobject_cast<StatusViewController *>(popover.get()));
}

} // namespace
