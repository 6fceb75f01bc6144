/*
 * Follows a tool's landing screen through its scan: the first look, starting, stopping, finishing,
 * scanning again and moving on to the detail screen. A probe subclass replaces the real scan, so a
 * run begins with a click and lasts until the test calls finishScan. Two things steer the screen:
 * the window's feature record, which supplies the title, the id and the category sizes, and the
 * scan status entry kept for that id, which decides between the fresh and the done look. Tests
 * that depend on the first look therefore set the entry before they open the window.
 */
#include "ToolKitTestEnvironment.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/toolkit/ToolKitScanLandingViewController.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <QApplication>
#include <QLabel>

using namespace toolkittest;

namespace {

// A tool's landing screen whose scans are driven by the test: it notes each
// run it is asked to start and ends one when the test says.
class ProbeLanding : public ToolKitScanLandingViewController
{
public:
    // The features of the runs asked for, in order; its size is how the tests count starts.
    QList<FeatureInfo> started;
    int stops = 0;

protected:
    // Only notes the request and leaves out the base version, so nothing is scanned and no result
    // arrives on its own.
    void startScan(const FeatureInfo &feature, const ModuleInfoRef &) override { started << feature; }
    void stopScan() override
    {
        ++stops;
        // The base version still runs after the count, so what a stop normally does stays under
        // test.
        ToolKitScanLandingViewController::stopScan();
    }
};

// Opens the Privacy tool's window with the probe as its landing screen. The scan status is shared
// by the whole process, so it is reset both before and after each test; otherwise one test's entry
// would decide the next one's first look.
class ScanLanding : public ::testing::Test
{
protected:
    ScanLanding()
    {
        Service::ScanStatus::resetForTesting();
        // Must come before the window is opened, because the tab is built from this registration.
        // Without it the cast in open() would give null.
        ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("PrivacyOverview"),
                                                           [] { return new ProbeLanding; });
    }
    ~ScanLanding() override { Service::ScanStatus::resetForTesting(); }

    ProbeLanding *open()
    {
        window = env.openWindow(ToolKitEnvironment::tool("Privacy"));
        auto *screen = dynamic_cast<ProbeLanding *>(ToolKitEnvironment::tabsOf(window)->childViewController(
            ToolKitSuperViewController::ViewDictionary().value("PrivacyOverview")));
        settle();
        return screen;
    }
    // Runs several passes because handling one queued event can queue another. It does not wait
    // for anything that is not yet due.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    static QString buttonText(ProbeLanding *s) { return s->scanBtn->attributedTitle().string; }
    // Reads the first row of the list, whose position 1 holds the name label and position 2 the
    // size label.
    static QString rowSize(ProbeLanding *s) { return qobject_cast<QLabel *>(s->cateArray.value(0).value(2))->text(); }
    void setCategorySizes(const QList<qint64> &sizes)
    {
        // The feature is read as a copy, so the new categories reach the window only through the
        // write-back at the end.
        std::optional<FeatureInfo> f = window->featureInfo();
        f->categoryInfo.clear();
        for (qint64 size : sizes) {
            CategoryInfo c;
            // Numbers the categories by position: the first gets 0, the second 1.
            c.finder = f->categoryInfo.size();
            c.size = size;
            f->categoryInfo << c;
        }
        window->setFeatureInfo(f);
    }

    ToolKitEnvironment env;
    ToolKitMainWindowController *window = nullptr;
};

// One first look. An entry of nullopt means that no scan status was ever written for the tool,
// which differs from a run that was stopped.
struct LookCase {
    const char *name;
    std::optional<ScanState> entry;
    QList<qint64> sizes;
    const char *button;
    bool rescanShown;
    const char *size; // empty: no size shown
};

class Looks : public ScanLanding, public ::testing::WithParamInterface<LookCase>
{};

TEST_P(Looks, TheFirstLookFollowsTheScanStateEntry)
{
    const LookCase &c = GetParam();
    if (c.entry)
        Service::ScanStatus::setValue(ToolKitEnvironment::tool("Privacy").finder, *c.entry);
    ProbeLanding *screen = open();
    ASSERT_NE(screen, nullptr);
    setCategorySizes(c.sizes);
    // Laid out twice: the total is counted afresh, never added up again.
    screen->setView();
    screen->setView();
    EXPECT_EQ(buttonText(screen), SwitchLanguageService::getLocalString(c.button));
    EXPECT_EQ(screen->rescanBtn->isVisible(), c.rescanShown);
    // Having an entry at all is what counts: a suspended run looks done just like a finished one.
    EXPECT_EQ(screen->look(),
              c.entry ? ToolKitScanLandingViewController::Look::done : ToolKitScanLandingViewController::Look::fresh);
    EXPECT_EQ(rowSize(screen), QString::fromUtf8(c.size));
    ASSERT_EQ(screen->cateArray.size(), 1);
    EXPECT_EQ(qobject_cast<QLabel *>(screen->cateArray.value(0).value(1))->text(), "Found Files");
    EXPECT_EQ(screen->titleLabel->text(), SwitchLanguageService::getLocalString("Privacy"));
    EXPECT_TRUE(screen->started.isEmpty());
}

// The shown size is the sum of the categories in decimal units, so 1000 + 2000 reads "3 KB". A
// tool that was never scanned shows no size even though its categories add up to 300, while a scan
// that found nothing reads "Zero KB".
INSTANTIATE_TEST_SUITE_P(States, Looks,
                         ::testing::Values(LookCase{"never_scanned", std::nullopt, {100, 200}, "Scan", false, ""},
                                           LookCase{"scanned", ScanState::end, {1000, 2000}, "View", true, "3 KB"},
                                           LookCase{"stopped", ScanState::suspend, {500}, "View", true, "500 bytes"},
                                           LookCase{
                                               "scanned_nothing", ScanState::end, {0, 0}, "View", true, "Zero KB"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Walks one run from Scan through Stop to View on the same button, whose meaning changes with the
// state of the run.
TEST_F(ScanLanding, OneRunAtATimeFromScanToView)
{
    ProbeLanding *screen = open();
    const qint64 id = ToolKitEnvironment::tool("Privacy").finder;
    screen->scanBtn->click();
    settle();
    ASSERT_EQ(screen->started.size(), 1);
    EXPECT_EQ(screen->started[0].title, "Privacy");
    EXPECT_TRUE(screen->scanRunning());
    EXPECT_EQ(buttonText(screen), "Stop");
    EXPECT_FALSE(screen->rescanBtn->isVisible());
    EXPECT_EQ(rowSize(screen), "Zero KB");
    // The first step is 0.1, shown as a part of 1.1: 0.1 / 1.1 = 0.0909, cut to 9%.
    EXPECT_EQ(screen->scanPercent->text(), "9%") << "the animation's first step";

    // The engine marks its run; Stop only asks it to end.
    Service::ScanStatus::setValue(id, ScanState::start);
    // The button reads "Stop" by now, so this click reaches stopScan and does not start a run.
    screen->scanBtn->click();
    EXPECT_EQ(screen->stops, 1);
    EXPECT_EQ(Service::ScanStatus::value(id), rawValue(ScanState::suspend));
    // A stopped run that has not ended yet starts no second one, from
    // either button, nor from a language switch's new layout.
    screen->scanBtn->click();
    screen->rescanAction();
    screen->SwitchLanguage();
    EXPECT_EQ(screen->started.size(), 1);
    EXPECT_EQ(buttonText(screen), "Stop");
    EXPECT_FALSE(screen->rescanBtn->isVisible());

    Service::ScanStatus::setValue(id, ScanState::end);
    screen->finishScan(4096);
    // Only finishScan ends the run. Up to here the stop request had changed the status entry but
    // left the button at "Stop".
    EXPECT_FALSE(screen->scanRunning());
    EXPECT_EQ(screen->scanPercent->text(), "Complete");
    EXPECT_EQ(screen->scanPath->text(), "");
    EXPECT_EQ(buttonText(screen), "View");
    EXPECT_TRUE(screen->rescanBtn->isVisible());
    EXPECT_EQ(rowSize(screen), ByteCount::string(4096));
    EXPECT_EQ(screen->totalSize, 4096);

    // The same button again, now as View: it moves the tabs to the detail screen.
    screen->scanBtn->click();
    settle();
    ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(window);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), ToolKitSuperViewController::ViewDictionary().value("PrivacyDetail"));
    // The root controller also records that this tool now stands on its detail screen.
    EXPECT_EQ(ToolKitEnvironment::rootOf(window)->viewStatus.value("Privacy"),
              ToolKitSuperViewController::statusEnum::detail);
    EXPECT_EQ(screen->started.size(), 1) << "View starts nothing";
}

TEST_F(ScanLanding, ReScanHidesItselfAndStartsTheNextRun)
{
    // An entry from an earlier scan gives the done look, the one in which the rescan button is
    // shown.
    Service::ScanStatus::setValue(ToolKitEnvironment::tool("Privacy").finder, ScanState::end);
    ProbeLanding *screen = open();
    ASSERT_TRUE(screen->rescanBtn->isVisible());
    screen->rescanBtn->click();
    EXPECT_FALSE(screen->rescanBtn->isVisible());
    EXPECT_EQ(buttonText(screen), "Stop");
    ASSERT_EQ(screen->started.size(), 1);
    screen->finishScan(0);
    EXPECT_EQ(rowSize(screen), "Zero KB");
    // The first run has ended, so this call is accepted; during a run the same call is ignored.
    screen->rescanAction();
    EXPECT_EQ(screen->started.size(), 2);
}

// "Complete" under the ring is a word at the page title's size, not the
// percentage's large figures, and keeps that size through a change of look.
TEST_F(ScanLanding, CompleteIsSetAtTheTitlesSize)
{
    ProbeLanding *screen = open();
    screen->scanBtn->click();
    settle();
    // Taken while the label still shows a percentage, since finishScan changes the font.
    const QFont figures = screen->scanPercent->font();
    Service::ScanStatus::setValue(ToolKitEnvironment::tool("Privacy").finder, ScanState::end);
    screen->finishScan(0);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after the scan" : "after a change of look");
        const QFont word = screen->scanPercent->font();
        EXPECT_EQ(screen->scanPercent->text(), "Complete");
        // A QFont is sized either in points or in pixels and reports -1 for the other, so both are
        // compared to cover whichever unit is in use.
        EXPECT_EQ(word.pointSizeF(), screen->titleLabel->font().pointSizeF());
        EXPECT_EQ(word.pixelSize(), screen->titleLabel->font().pixelSize());
        EXPECT_LT(QFontMetrics(word).horizontalAdvance("Complete"),
                  QFontMetrics(figures).horizontalAdvance("Complete"));
        // The word must also fit the label's width, or it would be cut off.
        EXPECT_LE(QFontMetrics(word).horizontalAdvance("Complete"), screen->scanPercent->width());
        // Refreshes the look so that the second pass checks the same things after it.
        screen->updateView();
    }
}

TEST_F(ScanLanding, WithoutAFeatureRecordNothingStarts)
{
    ProbeLanding *screen = open();
    // The window stays open but loses its record. setView then reads it again, which leaves the id
    // at -1 and the title empty.
    window->setFeatureInfo(std::nullopt);
    screen->setView();
    EXPECT_EQ(screen->finder(), -1);
    EXPECT_FALSE(screen->canScan());
    screen->scanBtn->click();
    screen->rescanAction();
    EXPECT_TRUE(screen->started.isEmpty());
    EXPECT_FALSE(screen->scanRunning());
    EXPECT_EQ(screen->titleLabel->text(), "");
    EXPECT_EQ(buttonText(screen), "Scan");
}

// Progress steps given one after another, and the label text after the last of them.
struct PercentCase {
    QList<float> steps;
    const char *shown;
};

class Percentages : public ScanLanding, public ::testing::WithParamInterface<PercentCase>
{};

TEST_P(Percentages, TheLabelReadsTheRunOverElevenTenths)
{
    ProbeLanding *screen = open();
    for (float step : GetParam().steps)
        screen->showPercent(step);
    EXPECT_EQ(screen->scanPercent->text(), QString::fromUtf8(GetParam().shown));
    // A total of 1.1 is the most these cases reach, and it still leaves percent at no more than 1.
    EXPECT_LE(screen->percent, 1.0f);
}

// Steps add up, are divided by 1.1 and cut, not rounded. For example 0.1 + 1/3 + 1/3 = 0.767, and
// 0.767 / 1.1 = 0.697 reads "69%". A full 1.0 gives only "90%", and it takes 0.5 + 0.6 = 1.1 to
// reach "100%".
INSTANTIATE_TEST_SUITE_P(Steps, Percentages,
                         ::testing::Values(PercentCase{{0.1f}, "9%"}, PercentCase{{0.1f, 1.0f / 3}, "39%"},
                                           PercentCase{{0.1f, 1.0f / 3, 1.0f / 3}, "69%"}, PercentCase{{1.0f}, "90%"},
                                           PercentCase{{0.5f, 0.6f}, "100%"}));

TEST_F(ScanLanding, LongPathsAreCutAndLateReportsAfterTheEndAreIgnored)
{
    ProbeLanding *screen = open();
    // Forty characters is the longest path shown whole. With one more, the first forty are kept
    // and "..." is added.
    const QString forty(40, QLatin1Char('a'));
    screen->progress(forty, 0);
    EXPECT_EQ(screen->scanPath->text(), forty);
    screen->progress(forty + "b", 0);
    EXPECT_EQ(screen->scanPath->text(), forty + "...");

    // Ends the run, so the two reports after it must leave the path empty and the label at
    // "Complete".
    screen->finishScan(10);
    screen->progress("/late", 0);
    screen->showPercent(0.3f);
    EXPECT_EQ(screen->scanPath->text(), "");
    EXPECT_EQ(screen->scanPercent->text(), "Complete");
    // The row still takes a size, and a negative one empties it.
    screen->singleDone(-1, 20);
    EXPECT_EQ(rowSize(screen), "20 bytes");
    screen->singleDone(-1, -1);
    EXPECT_EQ(rowSize(screen), "");
    // The 10 from finishScan plus the 20 reported later. The size of -1 clears the row's text but
    // is not taken off the total.
    EXPECT_EQ(screen->totalSize, 30);
    EXPECT_EQ(screen->cateArray.value(0).size(), 3) << "the row is built once";
}

TEST_F(ScanLanding, AnAppearanceChangeRebuildsOneRingStack)
{
    ProbeLanding *screen = open();
    // Counted before the refresh, as the measure for it: layers left over from an old ring would
    // raise the number.
    const int before = screen->scanCircleBgView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size();
    ASSERT_GT(before, 0);
    QPointer<ScanAnimationView> oldRing = screen->animaCycle;
    screen->updateView();
    screen->updateView();
    EXPECT_EQ(screen->scanCircleBgView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), before);
    // A QPointer turns null once its object is destroyed, so this shows that the old ring is
    // really gone and not just hidden.
    EXPECT_TRUE(oldRing.isNull());
    ASSERT_FALSE(screen->animaCycle.isNull());
    EXPECT_EQ(screen->scanCircleBgView->findChildren<ScanAnimationView *>().size(), 1);
}

} // namespace
