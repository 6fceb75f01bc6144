/*
 * Turns a slider position into a keep-awake duration and passes it to the KeepAwake instance that
 * all panes share. Moving the slider just stores seconds in m_sleepIntTimer; sleepAction later
 * hands them over. The end of a run comes back as KeepAwake::ended, which each pane relays as
 * sleepEnded, while one application-wide connection reports failures. The duration table, the tick
 * labels, the slider range and the cell width all describe the same ten steps and must change
 * together.
 */
#include "ui/maintenance/panes/MaintenanceSleepViewController.h"

#include "ui/maintenance/panes/KeepAwake.h"
#include "ui/maintenance/panes/PaneSupport.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIUtil.h"

#include <QLabel>
#include <QSlider>

#include <utility>

using namespace PaneSupport;

MaintenanceSleepViewController::MaintenanceSleepViewController(QWidget *parent) : MaintenancePane(parent)
{
    setObjectName(QStringLiteral("MaintenanceSleepViewController"));
    // Signal to signal: each living pane passes the end on, even if another pane started the run.
    connect(&KeepAwake::instance(), &KeepAwake::ended, this, &MaintenanceSleepViewController::sleepEnded);
    tellFailures();
}

void MaintenanceSleepViewController::tellFailures()
{
    // A run the tool gave up by itself: the switch is back off, and the user
    // hears why, once, however many panes (of windows open or closed) there are.
    static bool told = false;
    // exchange() sets the flag and returns its old value, so the first pane goes on to connect and
    // later ones return here.
    if (std::exchange(told, true))
        return;
    KeepAwake &run = KeepAwake::instance();
    // The run itself is the context object, not the pane, so the connection outlasts the pane that
    // made it.
    connect(&run, &KeepAwake::ended, &run, [] {
        const QString why = KeepAwake::instance().lastFailure();
        // An empty failure text means there is nothing to report, so such an end shows no dialog.
        if (!why.isEmpty())
            UIUtil::dialogAlert(SwitchLanguageService::getLocalString(QStringLiteral("Keep-awake is off")),
                                SwitchLanguageService::getLocalString(
                                    QStringLiteral("The system did not let the computer stay awake (this needs "
                                                   "logind on the system bus):"))
                                    + QLatin1Char('\n') + why);
    });
}

// Looks the step up by index, so the order must match tickMask(): value 3 gives 7200 seconds, and
// label 3 is "2h". A value outside 0 to 9 gives 0, the same as "Never".
qint64 MaintenanceSleepViewController::secondsForValue(int value)
{
    static const qint64 seconds[] = {0, 1800, 3600, 7200, 14400, 28800, 43200, 86400, 172800, KeepAwake::kAlways};
    return value >= 0 && value < 10 ? seconds[value] : 0;
}

const QStringList &MaintenanceSleepViewController::tickMask()
{
    static const QStringList labels{QStringLiteral("Never"), QStringLiteral("30"),  QStringLiteral("1h"),
                                    QStringLiteral("2h"),    QStringLiteral("4h"),  QStringLiteral("8h"),
                                    QStringLiteral("12h"),   QStringLiteral("24h"), QStringLiteral("48h"),
                                    QStringLiteral("Always")};
    return labels;
}

const QStringList &MaintenanceSleepViewController::featureInfo()
{
    static const QStringList lines{
        QStringLiteral("(1) Make your Mac stay awake when a certain App is running to ensure your work gets done."),
        QStringLiteral("(2) Make your Mac stay awake in a set time to avoid interrupting your entertainment."),
        QStringLiteral("(3) Make your Mac st\u00e0y awake when using the power adapter.")};
    return lines;
}

bool MaintenanceSleepViewController::isSleep()
{
    return KeepAwake::instance().isRunning();
}

bool MaintenanceSleepViewController::sleepAction(QObject *)
{
    // Zero is both the initial value and the "Never" step, so a slider that was not moved starts
    // nothing.
    if (m_sleepIntTimer == 0)
        return false;
    // A tool that fails to start reports its end at once (sleepEnded), so
    // the workspace's button goes back by itself.
    KeepAwake::instance().start(m_sleepIntTimer);
    // True means a start was asked for, not that the tool is running; a failed start is learnt
    // from sleepEnded.
    return true;
}

void MaintenanceSleepViewController::stopSleepAction(QObject *)
{
    KeepAwake::instance().stop();
}

// Changes just the stored choice. A run already going is not touched, and the new duration counts
// from the next sleepAction().
void MaintenanceSleepViewController::SleepAction(int value)
{
    m_sleepIntTimer = secondsForValue(value);
}

void MaintenanceSleepViewController::loadView()
{
    makeHeading();
    dropCustomView = namedviews::make<QWidget>(this, "dropCustomView");
    activeTextField = namedviews::make<QLabel>(dropCustomView, "activeTextField");
    sleepSilder = new QSlider(Qt::Horizontal, dropCustomView);
    sleepSilder->setObjectName(QStringLiteral("sleepSilder"));
    sleepSilder->setRange(0, 9);
    sleepSilder->setPageStep(1);
    sleepSilder->setTickPosition(QSlider::TicksBelow);
    sleepSilder->setTickInterval(1);
    // Connected to valueChanged, so dragging, keys and setValue() all update the choice. The
    // slider begins at 0, which agrees with the initial m_sleepIntTimer.
    connect(sleepSilder, &QSlider::valueChanged, this, &MaintenanceSleepViewController::SleepAction);
    sleepTickMaskCustomView = namedviews::make<QWidget>(dropCustomView, "sleepTickMaskCustomView");

    descTitletextField = namedviews::make<QLabel>(this, "descTitletextField");
    descCustomView = namedviews::make<QWidget>(this, "descCustomView");
    layoutPane();
}

void MaintenanceSleepViewController::layoutPane()
{
    const int w = layoutHeading();
    dropCustomView->setGeometry(40, 110, w, 110);
    activeTextField->setGeometry(20, 10, w - 40, 24);
    const int strip = w - 40;
    sleepTickMaskCustomView->setGeometry(20, 70, strip, 28);
    // The ends of the groove line up with the middles of the first and last labels.
    const int cell = strip / 10;
    // The slider reaches 8 beyond those middles at each end. With w = 540 the strip is 500 and a
    // cell 50: the slider starts at 37 and is 466 wide, ending at 503, while the outer labels have
    // their middles at 45 and 495.
    sleepSilder->setGeometry(20 + cell / 2 - 8, 40, strip - cell + 16, 24);
    descTitletextField->setGeometry(40, 236, w, 24);
    // Three rows of 40, matching the step in setView; a fourth text would need more height here.
    descCustomView->setGeometry(40, 264, w, 3 * 40);
}

void MaintenanceSleepViewController::setView()
{
    setText(titleTextField, QStringLiteral("No Sleep"), QStringLiteral("maintanence_sleep_title_font"));
    const int index = categoryIndex(this, 8);
    setText(descTextField, categoryDescription(this, index), QStringLiteral("maintanence_sleep_desc_font"));
    setText(descTitletextField, QStringLiteral("Recommendations :"), QStringLiteral("maintanence_sleep_title_font1"));
    setText(activeTextField, QStringLiteral("Active for"), QStringLiteral("maintanence_sleep_activeTitle_font"));

    removeSubviews(descCustomView);
    const int width = descCustomView->width();
    for (int i = 0; i < featureInfo().size(); ++i) {
        QLabel *line =
            textField(descCustomView, featureInfo().at(i), QStringLiteral("maintanence_dns_desc_category_font1"));
        // The 40-high rows leave room for a long recommendation to wrap in a narrow pane.
        line->setWordWrap(true);
        line->setGeometry(0, i * 40, width, 40);
    }

    setBackground(this, QLatin1String(kPaneBackground));
    setBackground(dropCustomView, QStringLiteral("maintanence_sleep_dropCustomView_color"));

    removeSubviews(sleepTickMaskCustomView);
    // The same division by ten as in layoutPane, on a strip of the same width, which keeps the
    // labels under the slider's steps. Any remainder stays empty at the right: 505 gives cells of
    // 50 and 5 left over.
    const int cell = sleepTickMaskCustomView->width() / 10;
    for (int i = 0; i < tickMask().size(); ++i) {
        QLabel *tick =
            textField(sleepTickMaskCustomView, tickMask().at(i), QStringLiteral("maintanence_sleep_tickmask_font1"));
        tick->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        tick->setGeometry(cell * i, 0, cell, 20);
    }
}
