// The keep-awake pane and its run, with a fake tool process.
#include "ui/maintenance/panes/KeepAwake.h"
#include "ui/maintenance/panes/MaintenanceSleepViewController.h"

#include "../../shell/ShellTestEnvironment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

namespace {

// Drives the keep-awake pane with a fake tool process in place of systemd-inhibit, and checks the
// shared run behind it. A test picks a duration with SleepAction, starts the run with sleepAction,
// then plays the tool's part by calling end() on the fake. The run belongs to one application-wide
// object, so the fixture resets that object around every test and keeps the fakes in a list, in
// order of launch. One test swaps in the real process class with a script on PATH, and the last
// checks the argument list alone.
struct Launch {
    QString program;
    QStringList arguments;
};

// Stands for systemd-inhibit: records its launch and its interrupts; the
// test ends it.
class FakeProcess : public KeepAwakeProcess
{
public:
    // The fake adds itself to the fixture's list as it is made, so processes[0] is the first
    // launch and processes[1] the second. The list holds plain pointers and deletes nothing.
    FakeProcess(QList<FakeProcess *> *all, bool starts) : m_starts(starts) { all->append(this); }
    bool start(const QString &program, const QStringList &arguments) override
    {
        // Recorded even when the start is about to fail, so a test can still see what was asked
        // for.
        launch = {program, arguments};
        return m_starts;
    }
    // Only counts. Like a real tool, the fake does not finish at the moment it is interrupted; the
    // test decides when the end comes.
    void interrupt() override { ++interrupts; }
    void end() { emit finished(); }
    QString failure() const override { return why; }

    Launch launch;
    int interrupts = 0;
    // Empty means the tool ended without complaint. Set it before end(), because the dialog is
    // expected as soon as end() returns.
    QString why;

private:
    bool m_starts;
};

class KeepAwakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The run's state outlives a single test, so whatever an earlier one left behind is
        // cleared before the new factory goes in.
        KeepAwake::instance().resetForTesting();
        KeepAwake::setProcessFactoryForTesting(
            [this]() -> KeepAwakeProcess * { return new FakeProcess(&processes, startsOk); });
    }
    void TearDown() override
    {
        KeepAwake::instance().resetForTesting();
        // The factory captures this fixture, so it must be gone before the fixture is destroyed.
        KeepAwake::setProcessFactoryForTesting({});
    }
    void drain()
    {
        // Two passes, so that work queued by the first one is also handled before the test looks
        // at the result.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    shelltest::ShellEnvironment env;
    QList<FakeProcess *> processes;
    // Read by the factory at the moment a process is made, so a test may change it between two
    // launches.
    bool startsOk = true;
};

// One slider position and what it must lead to. Values outside 0 to 9 have no tick, so their label
// is not compared.
struct DurationCase {
    int value;
    const char *label;
    qint64 seconds;
    const char *sleepArgument; // nullptr: nothing starts
};

class SleepDurations : public KeepAwakeTest, public ::testing::WithParamInterface<DurationCase>
{};

// Walks one value through both steps: SleepAction turns the position into seconds, sleepAction
// turns the seconds into a launch. Position 3, for example, gives "2h", 7200 seconds and the final
// argument "7200".
TEST_P(SleepDurations, SliderValueChoosesLabelSecondsAndToolArguments)
{
    const DurationCase &c = GetParam();
    // The cases 10 and -1 would index past the ends of the tick list, so only their duration is
    // checked.
    if (c.value >= 0 && c.value < 10) {
        EXPECT_EQ(MaintenanceSleepViewController::tickMask().at(c.value), QString::fromUtf8(c.label));
    }
    MaintenanceSleepViewController pane;
    pane.SleepAction(c.value);
    EXPECT_EQ(pane.sleepIntTimer(), c.seconds);
    const bool started = pane.sleepAction(nullptr);
    // With zero seconds there is nothing to run: sleepAction answers false, no process is even
    // made, and the flag stays down.
    if (!c.sleepArgument) {
        EXPECT_FALSE(started);
        EXPECT_TRUE(processes.isEmpty());
        EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
        return;
    }
    ASSERT_TRUE(started);
    ASSERT_EQ(processes.size(), 1);
    const QStringList args = processes[0]->launch.arguments;
    EXPECT_TRUE(args.contains(QStringLiteral("--what=idle:sleep")));
    // Guards the size() - 2 index below. The last two arguments are the command that the tool
    // runs, and its length sets how long the machine stays awake.
    ASSERT_GE(args.size(), 2);
    EXPECT_EQ(args.at(args.size() - 2), QStringLiteral("sleep"));
    EXPECT_EQ(args.last(), QString::fromUtf8(c.sleepArgument));
    EXPECT_TRUE(MaintenanceSleepViewController::isSleep());
}

// The name adds one to the value because a test name may hold only letters, digits and
// underscores: -1 becomes Value0 rather than a name with a minus sign, and 10 becomes Value11.
INSTANTIATE_TEST_SUITE_P(Slider, SleepDurations,
                         ::testing::Values(DurationCase{0, "Never", 0, nullptr}, DurationCase{1, "30", 1800, "1800"},
                                           DurationCase{2, "1h", 3600, "3600"}, DurationCase{3, "2h", 7200, "7200"},
                                           DurationCase{4, "4h", 14400, "14400"}, DurationCase{5, "8h", 28800, "28800"},
                                           DurationCase{6, "12h", 43200, "43200"},
                                           DurationCase{7, "24h", 86400, "86400"},
                                           DurationCase{8, "48h", 172800, "172800"},
                                           // No huge number for the tool to parse: no limit at all.
                                           DurationCase{9, "Always", KeepAwake::kAlways, "infinity"},
                                           DurationCase{10, "", 0, nullptr}, DurationCase{-1, "", 0, nullptr}),
                         [](const auto &info) { return "Value" + std::to_string(info.param.value + 1); });

// A fresh pane behaves as if the slider stood at "Never", so pressing start without choosing a
// duration has no effect.
TEST_F(KeepAwakeTest, SliderNeverMovedStartsNothing)
{
    MaintenanceSleepViewController pane;
    EXPECT_FALSE(pane.sleepAction(nullptr));
    EXPECT_TRUE(processes.isEmpty());
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
}

TEST_F(KeepAwakeTest, StopInterruptsAndTheEndIsTold)
{
    MaintenanceSleepViewController pane;
    QSignalSpy ended(&pane, &MaintenanceSleepViewController::sleepEnded);
    pane.SleepAction(1);
    ASSERT_TRUE(pane.sleepAction(nullptr));
    pane.stopSleepAction(nullptr);
    EXPECT_EQ(processes[0]->interrupts, 1);
    // The flag drops at once on a stop, while sleepEnded waits for the tool itself to finish. A
    // caller must not take the two for the same moment.
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
    EXPECT_EQ(ended.count(), 0);
    processes[0]->end();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
}

// When the time is up the tool exits by itself. That end alone has to lower the flag and emit the
// signal, with no interrupt sent.
TEST_F(KeepAwakeTest, TimeOutEndsTheRunWithoutTheUser)
{
    MaintenanceSleepViewController pane;
    QSignalSpy ended(&pane, &MaintenanceSleepViewController::sleepEnded);
    pane.SleepAction(2);
    pane.sleepAction(nullptr);
    processes[0]->end();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
    EXPECT_EQ(processes[0]->interrupts, 0);
}

// Two starts in a row leave only the newer run in force. The second start interrupts the first
// tool but does not wait for it, so two processes can be alive for a while and an end must be
// matched to its own run.
TEST_F(KeepAwakeTest, NewStartStopsTheEarlierRunAndItsEndChangesNothing)
{
    MaintenanceSleepViewController pane;
    QSignalSpy ended(&pane, &MaintenanceSleepViewController::sleepEnded);
    pane.SleepAction(1);
    pane.sleepAction(nullptr);
    pane.SleepAction(3);
    pane.sleepAction(nullptr);
    ASSERT_EQ(processes.size(), 2);
    EXPECT_EQ(processes[0]->interrupts, 1);
    EXPECT_EQ(processes[1]->launch.arguments.last(), QStringLiteral("7200"));
    // The first tool's end arrives late: the new run stays in force.
    processes[0]->end();
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(MaintenanceSleepViewController::isSleep());
    processes[1]->end();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
}

TEST_F(KeepAwakeTest, FailedLaunchLeavesTheFlagDownAndTellsTheEnd)
{
    startsOk = false;
    MaintenanceSleepViewController pane;
    QSignalSpy ended(&pane, &MaintenanceSleepViewController::sleepEnded);
    pane.SleepAction(4);
    // True here means that a run was attempted, not that the tool came up. The failure shows in
    // the flag, which is already down, and in sleepEnded once the event loop has turned.
    EXPECT_TRUE(pane.sleepAction(nullptr));
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
    drain();
    EXPECT_EQ(ended.count(), 1);
}

// A tool that gives up by itself (no logind, no system bus) turns the switch
// back off and the user hears why; a stop or a time-out says nothing.
TEST_F(KeepAwakeTest, AToolThatGivesUpSaysWhy)
{
    MaintenanceSleepViewController pane;
    QSignalSpy ended(&pane, &MaintenanceSleepViewController::sleepEnded);
    pane.SleepAction(2);
    pane.sleepAction(nullptr);
    processes[0]->end(); // its time ran out
    // The duration chosen earlier is still held by the pane, so a further start needs no new
    // SleepAction.
    pane.sleepAction(nullptr);
    pane.stopSleepAction(nullptr);
    processes[1]->end();
    EXPECT_TRUE(env.dialogs.isEmpty());
    pane.sleepAction(nullptr);
    processes[2]->why = QStringLiteral("Failed to connect to bus: No such file or directory");
    processes[2]->end();
    // Three runs and three ends: timed out, stopped, and given up. Only the last carried a reason,
    // hence the single dialog.
    EXPECT_EQ(ended.count(), 3);
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, "Keep-awake is off");
    EXPECT_TRUE(env.dialogs[0].text.endsWith("\nFailed to connect to bus: No such file or directory"));
    EXPECT_EQ(KeepAwake::instance().lastFailure(), "Failed to connect to bus: No such file or directory");
}

// One application, one run: however many panes there are (one per
// maintenance window made), a run that gives up is told once, and every
// pane hears its end.
TEST_F(KeepAwakeTest, ARunThatGivesUpIsToldOnceWhateverThePanes)
{
    // The run is started from the second pane, yet the first and third must hear its end, since
    // they all listen to the same shared run.
    MaintenanceSleepViewController first, second, third;
    QSignalSpy endedFirst(&first, &MaintenanceSleepViewController::sleepEnded);
    QSignalSpy endedThird(&third, &MaintenanceSleepViewController::sleepEnded);
    second.SleepAction(3);
    ASSERT_TRUE(second.sleepAction(nullptr));
    processes[0]->why = QStringLiteral("Failed to connect to bus: No such file or directory");
    processes[0]->end();
    EXPECT_EQ(endedFirst.count(), 1);
    EXPECT_EQ(endedThird.count(), 1);
    EXPECT_EQ(env.dialogs.size(), 1);

    // A launch that fails is told by its end alone, as often as it fails.
    startsOk = false;
    // Cleared so that the count below covers the failed launch alone, while endedThird goes on
    // counting from 1 to 2.
    env.dialogs.clear();
    ASSERT_TRUE(second.sleepAction(nullptr));
    drain();
    EXPECT_EQ(endedThird.count(), 2);
    EXPECT_EQ(env.dialogs.size(), 1);
}

// The real process class with a stand-in systemd-inhibit on PATH that fails
// as it does without logind.
TEST_F(KeepAwakeTest, TheToolsOwnWordsAreTheReason)
{
    KeepAwake::setProcessFactoryForTesting({});
    QTemporaryDir bin;
    testsupport::writeFile(bin.filePath(QStringLiteral("systemd-inhibit")),
                           "#!/bin/sh\necho 'Failed to connect to bus: No such file or directory' >&2\nexit 1\n");
    // Without the execute permission the script could not be launched as a program.
    QFile::setPermissions(bin.filePath(QStringLiteral("systemd-inhibit")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // PATH holds nothing but the temporary folder, so an installed systemd-inhibit cannot be
    // picked up. The script still runs, as it names /bin/sh in full and echo is built into the
    // shell.
    qputenv("PATH", QFile::encodeName(bin.path()));
    MaintenanceSleepViewController pane;
    QSignalSpy ended(&pane, &MaintenanceSleepViewController::sleepEnded);
    pane.SleepAction(1);
    const bool started = pane.sleepAction(nullptr);
    const bool waited = ended.wait(10000);
    // Put back before the first ASSERT, which could leave the test early and pass the changed PATH
    // on to later tests.
    qputenv("PATH", path);
    EXPECT_TRUE(started);
    ASSERT_TRUE(waited);
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
    EXPECT_EQ(KeepAwake::instance().lastFailure(), "Failed to connect to bus: No such file or directory");
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, "Keep-awake is off");
}

// Moving the slider only records a choice. The tool started for 1800 seconds keeps running
// untouched, while sleepIntTimer already reports the 172800 seconds a next start would use.
TEST_F(KeepAwakeTest, MovingTheSliderLeavesTheRunningToolAlone)
{
    MaintenanceSleepViewController pane;
    pane.SleepAction(1);
    pane.sleepAction(nullptr);
    pane.SleepAction(8);
    EXPECT_EQ(processes.size(), 1);
    EXPECT_EQ(processes[0]->interrupts, 0);
    EXPECT_TRUE(MaintenanceSleepViewController::isSleep());
    EXPECT_EQ(pane.sleepIntTimer(), 172800);
}

TEST_F(KeepAwakeTest, QuittingStopsTheRun)
{
    MaintenanceSleepViewController pane;
    pane.SleepAction(9);
    pane.sleepAction(nullptr);
    // Quitting acts like a stop: the tool is interrupted and the flag drops without waiting for
    // the process to end.
    KeepAwake::instance().quitting();
    EXPECT_EQ(processes[0]->interrupts, 1);
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
}

TEST_F(KeepAwakeTest, ThePaneOutlivesNoRunAndRunsOutliveThePane)
{
    auto *pane = new MaintenanceSleepViewController;
    pane->SleepAction(1);
    pane->sleepAction(nullptr);
    delete pane;
    // Closing the window does not stop keep-awake.
    EXPECT_EQ(processes[0]->interrupts, 0);
    EXPECT_TRUE(MaintenanceSleepViewController::isSleep());
    // The end now arrives with no pane left to receive it, and must still lower the shared flag.
    processes[0]->end();
    EXPECT_FALSE(MaintenanceSleepViewController::isSleep());
}

TEST_F(KeepAwakeTest, RepeatedLayoutsKeepThreeLinesAndTenTicks)
{
    MaintenanceSleepViewController pane;
    pane.resize(760, 420);
    // The layout code runs on each appearance, so labels added without removing or reusing the
    // earlier ones would show up as 6 or 9 lines instead of 3.
    for (int i = 0; i < 3; ++i) {
        pane.viewWillAppear();
        drain();
    }
    const auto labels = [](QWidget *container) {
        QStringList texts;
        // Direct children only, so a label nested deeper in the container does not distort the
        // count.
        for (QLabel *label : container->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            texts << label->text();
        return texts;
    };
    EXPECT_EQ(labels(pane.descCustomView).size(), 3);
    const QStringList ticks = labels(pane.sleepTickMaskCustomView);
    ASSERT_EQ(ticks.size(), 10);
    EXPECT_TRUE(ticks.contains(QStringLiteral("Always")));
    EXPECT_EQ(pane.sleepSilder->maximum(), 9);
    // The slider drives the duration.
    pane.sleepSilder->setValue(6);
    EXPECT_EQ(pane.sleepIntTimer(), 43200);
}

// Needs no fixture, because arguments() builds the list without starting anything. The command and
// its duration must be separate elements, since no shell is there to split them.
TEST(KeepAwakeTool, ArgumentsAreAVectorWithoutAShell)
{
    const QStringList args = KeepAwake::arguments(1800);
    EXPECT_EQ(args.first(), QStringLiteral("--what=idle:sleep"));
    EXPECT_EQ(args.mid(args.size() - 2), (QStringList{QStringLiteral("sleep"), QStringLiteral("1800")}));
    EXPECT_EQ(KeepAwake::arguments(KeepAwake::kAlways).last(), QStringLiteral("infinity"));
}

} // namespace
