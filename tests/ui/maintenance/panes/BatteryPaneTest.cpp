// The battery pane over a fake battery registry.
#include "ui/maintenance/panes/MaintenanceBatteryViewController.h"

#include "platform/BatteryRegistry.h"
#include "ui/maintenance/panes/GradientBar.h"

#include "../../shell/ShellTestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSet>

namespace {

// A battery whose properties the test sets; it counts the readers left open.
class FakeBatteryRegistry : public BatteryRegistry
{
public:
    // When cleared, matchService answers 0 for any name, which is how this fake says that the
    // machine has no battery.
    bool present = true;
    // A key left out here makes property() return nullopt, so an empty map stands for a battery
    // that is present but reports nothing.
    QVariantMap properties;
    // Holds the handles given out and not yet released. Its size is therefore the number of open
    // readers, and an empty set means that each one was closed.
    QSet<Handle> open;

    Handle matchService(const QString &name) override
    {
        if (!present || name != QLatin1String("AppleSmartBattery"))
            return 0;
        // Each match gets a fresh number, so two readers open at once count as two, and releasing
        // one leaves the other readable.
        const Handle handle = m_next++;
        open.insert(handle);
        return handle;
    }
    // QSet::remove tells whether the handle was in the set, so a second release of the same handle
    // yields BadHandle instead of passing unnoticed.
    int release(Handle handle) override { return open.remove(handle) ? Success : BadHandle; }
    std::optional<QVariant> property(Handle handle, const QString &key) const override
    {
        // A released handle reads nothing even when the key exists, so a pane that went on reading
        // through a closed reader would lose its values and fail the row checks.
        if (!open.contains(handle) || !properties.contains(key))
            return std::nullopt;
        return properties.value(key);
    }

private:
    // Starts at 1 because 0 is the answer for no match.
    Handle m_next = 1;
};

// Puts the fake in place of the current battery registry around each test. The tests build their
// panes as locals, so a pane is created after SetUp and is gone before TearDown clears the pointer
// and the registry member dies.
class BatteryPaneTest : public ::testing::Test
{
protected:
    void SetUp() override { BatteryRegistry::setCurrentForTesting(&registry); }
    void TearDown() override { BatteryRegistry::setCurrentForTesting(nullptr); }
    void drain()
    {
        // Several passes are made because handling one event may post another that a single pass
        // could leave waiting.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QStringList values(MaintenanceBatteryViewController &pane)
    {
        QStringList texts;
        // The search goes through all depths by object name, and the texts keep the order in which
        // the labels are found. The expected lists depend on that order.
        for (QLabel *label : pane.batteryInfoCustomView->findChildren<QLabel *>(QStringLiteral("batteryValue")))
            texts << label->text();
        return texts;
    }
    QLabel *child(MaintenanceBatteryViewController &pane, const char *name)
    {
        return pane.batteryInfoCustomView->findChild<QLabel *>(QLatin1String(name));
    }

    shelltest::ShellEnvironment env;
    FakeBatteryRegistry registry;
};

// One set of battery properties with all that the pane must show for it: the rows, the percentage,
// the colour band of the fill and the charging status.
struct ReadingCase {
    const char *name;
    QVariantMap properties;
    QStringList values; // the eight rows, in order
    const char *percent;
    // In the cases below a fuller battery has a lower band: 1 at 100%, 2 at 75%, 3 at 50% and 4 at
    // 5%.
    int band; // 0: no fill drawn
    const char *status;
};

class BatteryReadings : public BatteryPaneTest, public ::testing::WithParamInterface<ReadingCase>
{};

TEST_P(BatteryReadings, RowsGaugeAndStatusFromTheReadings)
{
    const ReadingCase &c = GetParam();
    // Set before the pane exists, so that its first reading already finds these values.
    registry.properties = c.properties;
    MaintenanceBatteryViewController pane;
    pane.resize(760, 440);
    pane.viewWillAppear();
    drain();
    EXPECT_EQ(values(pane), c.values);
    ASSERT_TRUE(child(pane, "batteryPercent"));
    EXPECT_EQ(child(pane, "batteryPercent")->text(), QString::fromUtf8(c.percent));
    EXPECT_EQ(child(pane, "statusValue")->text(), QString::fromUtf8(c.status));
    auto *fill = pane.batteryInfoCustomView->findChild<GradientBar *>(QStringLiteral("batteryFill"));
    auto *track = pane.batteryInfoCustomView->findChild<GradientBar *>(QStringLiteral("batteryTrack"));
    ASSERT_TRUE(fill && track);
    // The track and its percentage share one row without touching.
    EXPECT_GT(track->width(), pane.batteryInfoCustomView->width() / 2);
    EXPECT_LT(track->geometry().right(), child(pane, "batteryPercent")->geometry().left());
    // This test does not show the pane itself, so isVisible() would be false for every child.
    // isVisibleTo asks whether the fill would appear if the pane did.
    EXPECT_EQ(fill->isVisibleTo(&pane), c.band != 0);
    if (c.band != 0) {
        EXPECT_EQ(fill->property("band").toInt(), c.band);
    }
    // Matters most when the charge exceeds the full capacity: 5100 of 5000 is 102%, and the fill
    // must still end within the track.
    EXPECT_LE(fill->width(), track->width());
    QStringList shown = values(pane);
    shown << child(pane, "batteryPercent")->text();
    // A capacity of zero as divisor gives nan (0 / 0) or inf (4000 / 0) in floating point, and
    // either would show up as text in a row or in the percentage.
    for (const QString &text : std::as_const(shown)) {
        EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("inf"), Qt::CaseInsensitive)) << text.toStdString();
    }
}

// Only the capacities and the charging flag vary between cases. The fixed readings give the same
// rows each time: 120 cycles show as "120 Times", and 125 minutes as "2:05 h" (2 * 60 + 5).
QVariantMap battery(qint64 current, qint64 maximum, qint64 design, bool charging = false)
{
    return {{"CurrentCapacity", current}, {"MaxCapacity", maximum}, {"DesignCapacity", design},
            {"CycleCount", qint64(120)},  {"Temperature", 3012.0},  {"TimeRemaining", qint64(125)},
            {"IsCharging", charging}};
}

// The percentage is current over maximum: 2050 / 4100 is 50%. The last row rates maximum against
// design: 4100 / 5000 is 82% and Good, exactly 80% is only Fine, and 2000 / 5000 is 40% and No
// Good. With a design capacity of zero, a maximum of 4000 still rates Good, while a maximum of
// zero rates No Good. A full capacity of zero leaves no percentage to compute, so "--" is shown
// and no fill is drawn.
INSTANTIATE_TEST_SUITE_P(
    Batteries, BatteryReadings,
    ::testing::Values(
        ReadingCase{"Healthy",
                    battery(2050, 4100, 5000),
                    {"2050 mAh", "4100 mAh", "5000 mAh", "31.0 \u00b0C", "--", "120 Times", "2:05 h", "Good"},
                    "50%",
                    3,
                    "No Charge"},
        ReadingCase{"ExactlyFourFifths",
                    battery(4000, 4000, 5000, true),
                    {"4000 mAh", "4000 mAh", "5000 mAh", "31.0 \u00b0C", "--", "120 Times", "2:05 h", "Fine"},
                    "100%",
                    1,
                    "Chargeing"},
        ReadingCase{"Worn",
                    battery(100, 2000, 5000),
                    {"100 mAh", "2000 mAh", "5000 mAh", "31.0 \u00b0C", "--", "120 Times", "2:05 h", "No Good"},
                    "5%",
                    4,
                    "No Charge"},
        // Zeros the driver may give: no NaN, no infinity anywhere.
        ReadingCase{"NoFullCapacityNoCharge",
                    battery(0, 0, 0),
                    {"0 mAh", "0 mAh", "0 mAh", "31.0 \u00b0C", "--", "120 Times", "2:05 h", "No Good"},
                    "--",
                    0,
                    "No Charge"},
        ReadingCase{"NoDesignCapacity",
                    battery(3000, 4000, 0),
                    {"3000 mAh", "4000 mAh", "0 mAh", "31.0 \u00b0C", "--", "120 Times", "2:05 h", "Good"},
                    "75%",
                    2,
                    "No Charge"},
        ReadingCase{"ChargeAboveFull",
                    battery(5100, 5000, 5000),
                    {"5100 mAh", "5000 mAh", "5000 mAh", "31.0 \u00b0C", "--", "120 Times", "2:05 h", "Good"},
                    "100%",
                    1,
                    "No Charge"},
        ReadingCase{
            "NothingReported", QVariantMap{}, {"--", "--", "--", "--", "--", "--", "--", "--"}, "--", 0, "No Charge"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BatteryPaneTest, OnlyThePanesOwnReaderStaysOpen)
{
    registry.properties = battery(1000, 2000, 2000);
    {
        MaintenanceBatteryViewController pane;
        // Three rounds, so that a reader left open by each showing would add up and push the count
        // above one.
        for (int i = 0; i < 3; ++i) {
            pane.viewWillAppear();
            pane.viewDidDisappear();
        }
        // The battery test's readers are closed; the pane keeps one.
        EXPECT_EQ(registry.open.size(), 1);
    }
    // The pane died with the inner scope, and its destructor has to give back the last handle.
    EXPECT_TRUE(registry.open.isEmpty());
}

// Without a battery no reading is shown: one line says there is none to read.
TEST_F(BatteryPaneTest, WithoutABatteryALineSaysSo)
{
    registry.present = false;
    MaintenanceBatteryViewController pane;
    pane.viewWillAppear();
    drain();
    const QList<QLabel *> shown = pane.batteryInfoCustomView->findChildren<QLabel *>();
    // Stops the test here if the count differs, since the next line indexes the list.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->text(), "This computer has no battery, so there is nothing to read here.");
    // The label is also the only widget of any kind, so no gauge, cell or status remains beside
    // the line.
    EXPECT_EQ(pane.batteryInfoCustomView->findChildren<QWidget *>().size(), 1);
    // With nothing to read there is nothing to refresh, so no timer is started.
    EXPECT_EQ(pane.timer(), nullptr);
    // Shown again, still the one line.
    pane.updateView();
    drain();
    EXPECT_EQ(pane.batteryInfoCustomView->findChildren<QLabel *>().size(), 1);
}

// Repeated updates must replace or reuse the content rather than pile it up, and the timer must
// live only between viewWillAppear and viewDidDisappear.
TEST_F(BatteryPaneTest, OneTimerWhileShownAndTheSameContentAfterEveryRefresh)
{
    registry.properties = battery(1000, 2000, 2000);
    MaintenanceBatteryViewController pane;
    pane.resize(760, 440);
    pane.viewWillAppear();
    ASSERT_TRUE(pane.timer());
    EXPECT_EQ(pane.timer()->interval(), 5000);
    EXPECT_TRUE(pane.timer()->isActive());
    pane.updateView();
    pane.updateView();
    drain();
    EXPECT_EQ(pane.findChildren<QTimer *>(QStringLiteral("batteryRefreshTimer")).size(), 1);
    // Counts direct children only, so the labels inside the eight cells are left out: 8 + 2 + 2 +
    // 1 gives the 13 expected below.
    const auto count = [&] {
        return pane.batteryInfoCustomView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size();
    };
    const qsizetype first = count();
    // Eight cells, the status label and value, the track, the fill and the percentage.
    EXPECT_EQ(first, 13);
    // 1500 of 2000 moves the percentage from 50% to 75%, which proves that the refresh read the
    // battery again and did not just keep the old widgets.
    registry.properties["CurrentCapacity"] = qint64(1500);
    pane.updateViews();
    drain();
    EXPECT_EQ(count(), first);
    EXPECT_EQ(child(pane, "batteryPercent")->text(), QStringLiteral("75%"));
    pane.viewDidDisappear();
    drain();
    // Stopping the timer is not enough: the accessor must be null and no timer child may be left
    // under the pane.
    EXPECT_EQ(pane.timer(), nullptr);
    EXPECT_TRUE(pane.findChildren<QTimer *>(QStringLiteral("batteryRefreshTimer")).isEmpty());
}

// At the sizes the workspace gives the pane (a 900 x 600 window and
// larger), every text is whole and no two readings touch.
TEST_F(BatteryPaneTest, NoReadingOverlapsAnother)
{
    registry.properties = battery(4987, 4987, 5000, true); // "100%", the widest
    registry.properties["CycleCount"] = qint64(1234);
    for (const QSize size : {QSize(560, 420), QSize(620, 440), QSize(900, 520)}) {
        SCOPED_TRACE(size.width());
        MaintenanceBatteryViewController pane;
        pane.resize(size);
        // Really shown, unlike in the other tests, because the checks below need the final
        // geometry of the labels.
        pane.show();
        pane.viewWillAppear();
        drain();
        QWidget *box = pane.batteryInfoCustomView;
        QList<QPair<QLabel *, QRect>> shown;
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->isVisibleTo(box) && !label->text().isEmpty())
                shown.append({label, QRect(label->mapTo(box, QPoint(0, 0)), label->size())});
        }
        ASSERT_EQ(shown.size(), 2 * 8 + 3); // the rows' names and values, the status and the percentage
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const auto &[label, rect] = shown[i];
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), rect.width())
                << label->text().toStdString();
            EXPECT_TRUE(box->rect().contains(rect)) << label->text().toStdString();
            // Starting at i + 1 checks each pair once and keeps a label from being compared with
            // itself.
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(rect.intersects(shown[j].second))
                    << label->text().toStdString() << " / " << shown[j].first->text().toStdString();
        }
    }
}

} // namespace
