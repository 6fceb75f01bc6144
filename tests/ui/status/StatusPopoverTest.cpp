// The menu-bar popover's graphs, gauge and timers.
#include "core/ByteCount.h"
#include "engines/metrics/System.h"
#include "ui/status/StatusDetailMemoryView.h"
#include "ui/status/StatusViewController.h"
#include "ui/status/UsageGraphView.h"

#include "StatusFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>

#include <cmath>

#include "support/TestBundle.h"
#include "ui/kit/UIInfo.h"

using namespace statustest;

namespace {

class StatusPopoverTest : public ::testing::Test
{
protected:
    void SetUp() override { UsageGraphView::resetBatteryForTesting(); }
    void TearDown() override { UsageGraphView::resetBatteryForTesting(); }
    StatusMachine machine;
};

TEST_F(StatusPopoverTest, TimersRunOnlyWhileTheContentIsShown)
{
    StatusViewController content;
    content.loadViewIfNeeded();
    EXPECT_FALSE(content.cpuTimer);
    content.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(content.cpuTimer && content.memoryTimer && content.dbTimer && content.batteryTimer);
    EXPECT_EQ(content.cpuTimer->interval(), 2000);
    EXPECT_EQ(content.memoryTimer->interval(), 2000);
    EXPECT_EQ(content.dbTimer->interval(), 5000);
    EXPECT_EQ(content.batteryTimer->interval(), 5000);
    content.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(content.cpuTimer || content.memoryTimer || content.dbTimer || content.batteryTimer);
    content.show();
    content.hide();
    content.show();
    QCoreApplication::processEvents();
    int running = 0;
    for (QTimer *timer : content.findChildren<QTimer *>())
        running += timer->isActive() && timer->objectName().startsWith(QLatin1String("cpu"));
    EXPECT_EQ(running, 1);
}

TEST_F(StatusPopoverTest, EachTagRedrawsItsOwnGraph)
{
    machine.addBattery(3000, 6000);
    StatusViewController content;
    content.loadViewIfNeeded();
    for (const char *tag : {"cpu", "cpu", "memory", "disk", "battery", "network"})
        content.startTimer(QLatin1String(tag));
    EXPECT_EQ(content.cpuView->redraws(), 2);
    EXPECT_EQ(content.memoryView->redraws(), 1);
    EXPECT_EQ(content.dbView->redraws(), 1);
    EXPECT_EQ(content.batteryView->redraws(), 1);
}

TEST_F(StatusPopoverTest, ProcessorShowsTheLoadSinceTheSampleBefore)
{
    UsageGraphView cpu(UsageGraphView::Kind::CPU);
    // Since start-up: 6 % user.
    EXPECT_EQ(cpu.figures().usedText, QStringLiteral("6.0%"));
    EXPECT_EQ(cpu.figures().categoryText, QStringLiteral("4 Core"));
    hostfixtures::writeProcStat(machine.root.path(), {.user = 700, .nice = 0, .system = 700, .idle = 9600});
    cpu.redraw();
    // 100 user ticks of 1000 since the sample before; system time is not "used".
    EXPECT_EQ(cpu.figures().usedText, QStringLiteral("10.0%"));
    EXPECT_EQ(cpu.figures().freeText, QStringLiteral("90.0%"));
    EXPECT_DOUBLE_EQ(cpu.figures().share, 0.1);
    // No tick at all: a share of 0, not NaN.
    cpu.redraw();
    EXPECT_EQ(cpu.figures().usedText, QStringLiteral("0.0%"));
}

// free(1)'s figures: of 16 GB, 11 GB are available (5 GB of it page cache
// the kernel gives back), so 5 GB are used, not the 10 GB of active,
// inactive, unevictable and compressed pages. Written in decimal units, as
// the disk beside it and every other screen: 5 GiB is 5.37 GB.
TEST_F(StatusPopoverTest, MemoryUsedIsTotalLessAvailableAsFreeCountsIt)
{
    const GraphFigures f = UsageGraphView::memoryFigures();
    EXPECT_EQ(f.usedText, QStringLiteral("5.37 GB"));
    EXPECT_EQ(f.freeText, QStringLiteral("11.81 GB"));
    EXPECT_EQ(f.categoryText, QStringLiteral("17.18 GB"));
    EXPECT_DOUBLE_EQ(f.share, 5.0 / 16.0);
}

// The firmware and the kernel keep part of the installed memory (here 128
// MiB blocks worth 16.5 GiB) out of MemTotal (16 GiB): the total over the
// bar is the whole its used and available parts add up to, free(1)'s
// total, the one the status page's ring divides.
TEST_F(StatusPopoverTest, MemoryTotalIsWhatUsedAndAvailableAddUpTo)
{
    const QString blocks = machine.root.filePath(QStringLiteral("sys/devices/system/memory"));
    testsupport::writeFile(blocks + QStringLiteral("/block_size_bytes"), "8000000\n");
    for (int block = 0; block < 132; ++block)
        testsupport::writeFile(blocks + QStringLiteral("/memory%1/online").arg(block), "1\n");
    ASSERT_EQ(ByteCount::string(qint64(std::llround(System::physicalMemory(System::Unit::Byte)))),
              QStringLiteral("17.72 GB"));

    const GraphFigures f = UsageGraphView::memoryFigures();
    EXPECT_EQ(f.categoryText, QStringLiteral("17.18 GB"));
    EXPECT_EQ(f.usedText, QStringLiteral("5.37 GB"));
    EXPECT_EQ(f.freeText, QStringLiteral("11.81 GB"));
}

// The content is made once and shown at every opening: each opening starts
// from the machine's figures of that moment, not the last opening's.
TEST_F(StatusPopoverTest, EachOpeningShowsFreshFigures)
{
    StatusViewController content;
    content.loadViewIfNeeded();
    content.show();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(content.dbView->figures().share, 0.55);
    content.hide();
    QCoreApplication::processEvents();
    machine.volumes.figures.insert("/", {100 * GB, 20 * GB, 20 * GB});
    hostfixtures::writeMeminfo(machine.root.path(),
                               {{"MemTotal", 16 * GiBkB}, {"MemFree", 1 * GiBkB}, {"MemAvailable", 4 * GiBkB}});

    content.show();
    QCoreApplication::processEvents();

    EXPECT_DOUBLE_EQ(content.dbView->figures().share, 0.8);
    EXPECT_EQ(content.dbView->figures().freeText, ByteCount::string(20 * GB));
    EXPECT_DOUBLE_EQ(content.memoryView->figures().share, 12.0 / 16.0);
}

TEST_F(StatusPopoverTest, DiskFiguresAreReadForEverySampleAsDfCountsThem)
{
    UsageGraphView disk(UsageGraphView::Kind::Disk);
    EXPECT_DOUBLE_EQ(disk.figures().share, 0.55);
    // The disk fills up while the popover is open.
    machine.volumes.figures.insert("/", {100 * GB, 10 * GB, 10 * GB});
    disk.redraw();
    EXPECT_DOUBLE_EQ(disk.figures().share, 0.9);
    EXPECT_EQ(disk.figures().freeText, ByteCount::string(10 * GB));
}

struct BatteryCase {
    const char *name;
    qint64 now, full;
    const char *status;
    double share;
    const char *used, *left;
};

class StatusBatteryGraph : public StatusPopoverTest, public ::testing::WithParamInterface<BatteryCase>
{};

TEST_P(StatusBatteryGraph, TheBarIsTheChargeAsItsLegendSays)
{
    const BatteryCase &c = GetParam();
    machine.addBattery(c.now, c.full, c.status);
    const GraphFigures f = UsageGraphView::batteryFigures();
    ASSERT_TRUE(f.drawn);
    EXPECT_DOUBLE_EQ(f.share, c.share);
    EXPECT_EQ(f.usedText, QString::fromUtf8(c.used));
    EXPECT_EQ(f.freeText, QString::fromUtf8(c.left));
    EXPECT_EQ(f.freeTitleKey, QStringLiteral("Left"));
}

INSTANTIATE_TEST_SUITE_P(Batteries, StatusBatteryGraph,
                         ::testing::Values(BatteryCase{"Charging", 3000, 6000, "Charging", 0.5, "3000 mAh", "3000 mAh"},
                                           BatteryCase{"Discharging", 4500, 6000, "Discharging", 0.75, "4500 mAh",
                                                       "1500 mAh"},
                                           BatteryCase{"NoFullCharge", 0, 0, "Discharging", 0.0, "0 mAh", "0 mAh"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StatusPopoverTest, NoBatteryDrawsNothingForTheRestOfTheRun)
{
    UsageGraphView battery(UsageGraphView::Kind::Battery);
    EXPECT_FALSE(battery.figures().drawn);
    EXPECT_FALSE(UsageGraphView::batteryIsOpen());
    machine.addBattery(3000, 6000);
    battery.redraw();
    EXPECT_EQ(battery.redraws(), 0);
    EXPECT_FALSE(battery.figures().drawn);
}

TEST(StatusWaveLevel, LevelAndBand)
{
    const std::tuple<std::optional<double>, double, int> cases[] = {
        {0.16, 20.0, 1}, {0.36, 40.0, 2}, {0.76, 80.0, 3},        {0.96, 100.0, 3},
        {1.0, 100.0, 3}, {0.0, 4.0, 0},   {std::nullopt, 4.0, 0}, {0.10, 14.0, 0}};
    for (const auto &[ratio, level, band] : cases) {
        EXPECT_NEAR(StatusDetailMemoryView::levelFor(ratio), level, 1e-9);
        EXPECT_EQ(StatusDetailMemoryView::bandFor(StatusDetailMemoryView::levelFor(ratio)), band);
    }
}

TEST_F(StatusPopoverTest, TheWaveAnimatesOnlyWhileShown)
{
    machine.addBattery(3000, 6000);
    StatusDetailMemoryView wave;
    wave.resize(100, 100);
    EXPECT_FALSE(wave.waveTime());
    wave.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(wave.waveTime() && wave.batteryTimer());
    EXPECT_EQ(wave.waveTime()->interval(), 50);
    EXPECT_EQ(wave.batteryTimer()->interval(), 1000);
    EXPECT_NEAR(wave.level(), 54.0, 1e-9);
    wave.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(wave.waveTime());
    EXPECT_FALSE(wave.batteryTimer());
    wave.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wave.findChildren<QTimer *>(QStringLiteral("waveTime")).size(), 1);
}

// The wave's animation and the graphs' refreshes repaint without Qt's
// painting thread pool: an open popover must not wake a handful of threads
// twenty times a second. The memory bar's length at the refresh (5 GiB of
// 16 used) is one whose glow breaks into enough spans for the pool.
class StatusPopoverRest : public StatusPopoverTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(StatusPopoverRest, RefreshesWakeNoPaintingThreads)
{
    const bool battery = GetParam();
    if (battery)
        machine.addBattery(3000, 6000);
    hostfixtures::writeMeminfo(machine.root.path(),
                               {{"MemTotal", 16 * GiBkB},
                                {"MemFree", 6 * GiBkB},
                                {"Active", 2 * GiBkB},
                                {"Inactive", 1 * GiBkB},
                                {"MemAvailable", 9 * GiBkB}});
    StatusViewController content;
    content.loadViewIfNeeded();
    content.show();
    PaintCounter wave(content.rippleView);
    PaintCounter cpu(content.cpuView);
    PaintCounter memory(content.memoryView);
    ASSERT_TRUE(testsupport::spinUntil([&] { return wave.paints > 0 && cpu.paints > 0 && memory.paints > 0; }));
    const QMap<QString, qint64> before = restingPoolThreads();

    const int waveBefore = wave.paints;
    const int cpuBefore = cpu.paints;
    const int memoryBefore = memory.paints;
    if (battery)
        content.rippleView->getCurrentWave();
    hostfixtures::writeProcStat(machine.root.path(), {.user = 1100, .nice = 0, .system = 300, .idle = 10600});
    content.startTimer(QStringLiteral("cpu"));
    hostfixtures::writeMeminfo(machine.root.path(),
                               {{"MemTotal", 16 * GiBkB},
                                {"MemFree", 6 * GiBkB},
                                {"Active", 2 * GiBkB},
                                {"Inactive", 1 * GiBkB},
                                {"MemAvailable", 11 * GiBkB}});
    content.startTimer(QStringLiteral("memory"));
    ASSERT_DOUBLE_EQ(content.memoryView->figures().share, 5.0 / 16.0);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return (!battery || wave.paints > waveBefore) && cpu.paints > cpuBefore && memory.paints > memoryBefore;
    }));
    EXPECT_EQ(restingPoolThreads(), before);
}

INSTANTIATE_TEST_SUITE_P(Batteries, StatusPopoverRest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "WithABattery" : "WithoutABattery"; });

// A sample that draws the same picture paints nothing: the timers fire
// whether anything moved or not.
TEST_F(StatusPopoverTest, AGraphWhoseFiguresStayPaintsNothing)
{
    StatusViewController content;
    content.loadViewIfNeeded();
    content.show();
    PaintCounter cpu(content.cpuView);
    PaintCounter memory(content.memoryView);
    ASSERT_TRUE(testsupport::spinUntil([&] { return cpu.paints > 0 && memory.paints > 0; }));
    const int memoryBefore = memory.paints;
    const int redrawsBefore = content.memoryView->redraws();
    content.startTimer(QStringLiteral("memory"));
    EXPECT_EQ(content.memoryView->redraws(), redrawsBefore + 1);
    // The processor's load moved: its graph paints, by then the memory's would have too.
    const int cpuBefore = cpu.paints;
    hostfixtures::writeProcStat(machine.root.path(), {.user = 1100, .nice = 0, .system = 300, .idle = 10600});
    content.startTimer(QStringLiteral("cpu"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return cpu.paints > cpuBefore; }));
    EXPECT_EQ(memory.paints, memoryBefore);
}

TEST_F(StatusPopoverTest, WithoutABatteryTheWaveNeverStarts)
{
    StatusDetailMemoryView wave;
    wave.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(wave.waveTime());
    EXPECT_FALSE(wave.batteryTimer());
}

// Without a battery the gauge says so, as the Maintenance pane does, rather
// than showing an empty ring that reads as a flat battery.
TEST_F(StatusPopoverTest, WithoutABatteryTheGaugeSaysThereIsNone)
{
    for (const bool battery : {false, true}) {
        if (battery)
            machine.addBattery(3000, 6000);
        StatusDetailMemoryView gauge;
        gauge.resize(100, 100);
        gauge.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(gauge.shownText(), battery ? QStringLiteral("50%") : QStringLiteral("No battery")) << battery;
        const QImage image = gauge.grab().toImage();
        // The ring's rim, at the top middle: drawn only for a battery.
        int rim = 0;
        for (int y = 0; y < 3; ++y)
            rim += image.pixelColor(50, y).alpha() > 0;
        EXPECT_EQ(rim > 0, battery) << battery;
        // Words across the middle either way.
        int inked = 0;
        for (int x = 10; x < 90; ++x)
            for (int y = 40; y < 60; ++y)
                inked += image.pixelColor(x, y).alpha() > 0;
        EXPECT_GT(inked, 0) << battery;
    }
}

} // namespace

namespace {

class StatusPopoverLook : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        UIInfo::resetForTesting();
        UIInfo::setColorModel(QString::fromUtf8(GetParam()));
    }
    void TearDown() override { UIInfo::resetForTesting(); }
    testsupport::TestBundle bundle;
    StatusMachine machine;
};

// The popover's button wears the theme's button colours in both looks,
// not the platform's grey bezel.
TEST_P(StatusPopoverLook, TheButtonWearsTheThemesButtonColours)
{
    StatusViewController content;
    content.loadViewIfNeeded();
    content.show();
    QCoreApplication::processEvents();
    const MyUI look = UIInfo::nsMyUI(QStringLiteral("status_review_button_font"));
    ASSERT_GT(look.balpha, 0.0);
    const QImage shot = content.optimizeBtn->grab().toImage();
    const QColor inside = shot.pixelColor(8, shot.height() / 2);
    const QColor wanted = look.buttonColor();
    EXPECT_NEAR(inside.red(), wanted.red(), 8);
    EXPECT_NEAR(inside.green(), wanted.green(), 8);
    EXPECT_NEAR(inside.blue(), wanted.blue(), 8);
    EXPECT_TRUE(content.optimizeBtn->styleSheet().contains(QStringLiteral("border-radius")));
    content.hide();
}

INSTANTIATE_TEST_SUITE_P(Looks, StatusPopoverLook, ::testing::Values("Light", "Dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
