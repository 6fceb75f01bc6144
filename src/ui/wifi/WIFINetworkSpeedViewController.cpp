/*
 * Shows the details of the current Wi-Fi connection and runs a speed test in a separate process.
 * setView fills the captions, starts a refresh timer and rebuilds the detail rows, whose values
 * are gathered on workers and set on the main thread. testSpeed starts the script, feeds its
 * output through m_output and shows values as they arrive; exit, failed start and time limit all
 * finish in endTest. Two guards keep late results out: m_rowsGeneration for the detail rows and
 * m_process for the test.
 */
#include "ui/wifi/WIFINetworkSpeedViewController.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/DispatchQueue.h"
#include "core/LogUtil.h"
#include "core/SettingInfo.h"
#include "engines/wifi/LanSweep.h"
#include "engines/wifi/WiFiInfo.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/wifi/WIFIDetailViewController.h"
#include "ui/wifi/WifiScreens.h"

#include <QFontMetrics>
#include <QLabel>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

using wifiscreens::L;

namespace {

const QString kUnknown = QStringLiteral("Unknown");
const QString kNoValue = QStringLiteral("----");
constexpr int kRowHeight = 42;
constexpr auto kRefresh = std::chrono::seconds(300);

// Overrides for the test program and its time limit, shared by every instance and in force until
// they are set to nullopt.
std::optional<QString> g_program;
std::optional<std::chrono::milliseconds> g_limit;

} // namespace

WIFINetworkSpeedViewController::WIFINetworkSpeedViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("WIFINetworkSpeedViewController"));
}

WIFINetworkSpeedViewController::~WIFINetworkSpeedViewController()
{
    // A test still running is not left behind.
    if (m_process) {
        // Disconnected before the kill, because waiting would otherwise deliver finished to
        // handlers that use an object already being destroyed. The wait blocks for two seconds at
        // most.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

void WIFINetworkSpeedViewController::buildViews()
{
    wifiNameLabel = namedviews::makeLabel(this, "wifiNameLabel");
    wifiNameTextField = namedviews::makeLabel(this, "wifiNameTextField");
    wifiInfoCustomView = namedviews::make<QWidget>(this, "wifiInfoCustomView");
    delayLabel = namedviews::makeLabel(this, "delayLabel");
    delayTextField = namedviews::makeLabel(this, "delayTextField");
    downloadSpeedLabel = namedviews::makeLabel(this, "downloadSpeedLabel");
    downloadTextField = namedviews::makeLabel(this, "downloadTextField");
    uploadSpeedLabel = namedviews::makeLabel(this, "uploadSpeedLabel");
    uploadTextField = namedviews::makeLabel(this, "uploadTextField");
    noWifiTextField = namedviews::makeLabel(this, "noWifiTextField");
    noWifiTextField->setWordWrap(true);
    noWifiTextField->hide();
}

// Three detail rows lie between the name and the speed columns. At w = 800 the detail area is 752
// wide and 126 high, each column is 250 wide and the captions start at y = 202. The line about
// missing Wi-Fi is at 288.
void WIFINetworkSpeedViewController::layoutViews(int w, int)
{
    wifiNameLabel->setGeometry(24, 12, 140, 30);
    wifiNameTextField->setGeometry(164, 12, w - 188, 30);
    wifiInfoCustomView->setGeometry(24, 52, w - 48, 3 * kRowHeight);
    const int columns = 3;
    const int cw = (w - 48) / columns;
    const int y = 52 + 3 * kRowHeight + 24;
    const QList<QPair<QLabel *, QLabel *>> speeds{
        {delayLabel, delayTextField}, {downloadSpeedLabel, downloadTextField}, {uploadSpeedLabel, uploadTextField}};
    for (int i = 0; i < speeds.size(); ++i) {
        speeds[i].first->setGeometry(24 + i * cw, y, cw - 12, 24);
        speeds[i].second->setGeometry(24 + i * cw, y + 26, cw - 12, 44);
        // A new width changes how much text fits, so filled values are styled and fitted again.
        // Empty ones wait for setTestInfoTextFeild.
        if (!speeds[i].second->text().isEmpty())
            styleValue(speeds[i].second);
    }
    noWifiTextField->setGeometry(24, y + 26 + 44 + 16, w - 48, 44);
}

// The order matters: fitText starts from the font the field has, so the theme's font is set first.
// This also lets a value grow back after a longer one had shrunk it.
void WIFINetworkSpeedViewController::styleValue(QLabel *field)
{
    UIUtil::setTextAttribute(field, UIInfo::nsMyUI(QStringLiteral("wifi_speedview_testinfo_textfield_font1")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    fitText(field);
}

void WIFINetworkSpeedViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setView();
}

// Ends the periodic refresh while the page is out of sight; viewWillAppear starts it again through
// setView.
void WIFINetworkSpeedViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    if (timer)
        timer->stop();
}

void WIFINetworkSpeedViewController::SwitchLanguage()
{
    setView();
}

// Safe to repeat: it runs at each appearance and language change, rebuilds the detail rows and
// keeps speed results already shown.
void WIFINetworkSpeedViewController::setView()
{
    loadViewIfNeeded();
    wifiscreens::setBackground(this, UIInfo::nsColor(QStringLiteral("wifi_speedview_bg_color")));
    wifiNameLabel->setText(L(L(QStringLiteral("WiFi Name")) + QLatin1Char(':')));
    wifiNameTextField->setText(WiFiInfo::getWIFIName().value_or(kUnknown));
    UIUtil::setTextAttribute(wifiNameLabel, UIInfo::nsMyUI(QStringLiteral("wifi_speedview_name_label_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    UIUtil::setTextAttribute(wifiNameTextField, UIInfo::nsMyUI(QStringLiteral("wifi_speedview_name_textfield_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    const QList<QPair<QLabel *, QString>> captions{{downloadSpeedLabel, QStringLiteral("Download Speed")},
                                                   {uploadSpeedLabel, QStringLiteral("Upload Speed")},
                                                   {delayLabel, QStringLiteral("Network Delay")}};
    for (const auto &[label, key] : captions) {
        label->setText(L(key));
        UIUtil::setTextAttribute(label, UIInfo::nsMyUI(QStringLiteral("wifi_speedview_name_label_font")),
                                 Qt::AlignLeft);
    }
    setWIFIInfView();
    // Every detail above reads "Unknown" without Wi-Fi: one line says why.
    const bool service = WiFiInfo::serviceFound();
    // The device is only looked for when the service answers, which also decides between the two
    // texts below.
    const bool device = service && WiFiInfo().interfaceName().has_value();
    noWifiTextField->setText(service ? L(WiFiInfo::noDeviceText()) : L(WiFiInfo::noServiceText()));
    UIUtil::setTextAttribute(noWifiTextField, UIInfo::nsMyUI(QStringLiteral("wifi_desc_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    noWifiTextField->setVisible(!device);
    // One refresh timer: a new set-up starts its period again.
    if (!timer) {
        // Created once and connected once. A second connection would rebuild the rows twice per
        // tick.
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &WIFINetworkSpeedViewController::setWIFIInfView);
    }
    timer->start(kRefresh);
    setTestInfoTextFeild();
}

// Only empty fields get the dashes, so a measured value survives a language change or a return to
// the page.
void WIFINetworkSpeedViewController::setTestInfoTextFeild()
{
    for (QLabel *field : {downloadTextField.data(), uploadTextField.data(), delayTextField.data()}) {
        if (field->text().isEmpty())
            field->setText(kNoValue);
        styleValue(field);
    }
}

// Even indexes go to the right half, odd ones to the left. With an area of 752, index 0 is at
// (376, 84), index 1 at (0, 84) and index 5 at (0, 0). There is room for indexes 0 to 5; from 6
// on, y would be negative.
QRect WIFINetworkSpeedViewController::calculateFrame(int index, const QString &uiName, const QString &title) const
{
    const QFontMetrics metrics(UIUtil::fontOf(UIInfo::nsMyUI(uiName)));
    const int width = metrics.horizontalAdvance(title);
    const int area = wifiInfoCustomView ? wifiInfoCustomView->width() : this->width();
    const int x = index % 2 == 0 ? area / 2 : 0;
    // Rows count from the bottom of the area: the first pair is the lowest.
    const int y = (2 - index / 2) * kRowHeight;
    return {x, y, width, kRowHeight};
}

// Builds a caption and an empty value for each entry of wifiInfo and lets a worker per row fetch
// the text, so a slow lookup doesn't hold up the window or the other rows. Called by setView and
// by each tick of the timer.
void WIFINetworkSpeedViewController::setWIFIInfView()
{
    if (!wifiInfoCustomView)
        return;
    const auto old = wifiInfoCustomView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : old) {
        // Hidden at once, because deleteLater leaves the old labels in place until the event loop
        // runs and they would show beneath the new ones.
        child->hide();
        child->deleteLater();
    }
    // Values still on their way for the previous rows carry the old number and are dropped when
    // they arrive.
    const int generation = ++m_rowsGeneration;
    for (int i = 0; i < wifiInfo.size(); ++i) {
        const QString title = wifiInfo.at(i);
        const QString caption = L(title);
        const QRect r = calculateFrame(i, QStringLiteral("wifi_speedview_wifiinfo_textfield_font"), caption);
        auto *name = new QLabel(caption + QStringLiteral(" :"), wifiInfoCustomView);
        // Named after the untranslated title, so a label can be found under the same name in any
        // language.
        name->setObjectName(QStringLiteral("caption:") + title);
        UIUtil::setTextAttribute(name, UIInfo::nsMyUI(QStringLiteral("wifi_speedview_wifiinfo_textfield_font")),
                                 Qt::AlignLeft | Qt::AlignVCenter);
        // Sized by the font it is drawn in, not the one it was made with.
        name->setGeometry(r.x(), r.y(), QFontMetrics(name->font()).horizontalAdvance(name->text()) + 8, r.height());
        auto *value = new QLabel(wifiInfoCustomView);
        value->setObjectName(QStringLiteral("value:") + title);
        // The value fills what is left of its half, less an 8-pixel margin. In the left half of a
        // 752-wide area, a 100-wide caption leaves 376 - 100 - 8 = 268. A caption wider than its
        // half leaves 0, not a negative width.
        const int columnEnd = r.x() == 0 ? wifiInfoCustomView->width() / 2 : wifiInfoCustomView->width();
        value->setGeometry(r.x() + name->width(), r.y(), std::max(0, columnEnd - r.x() - name->width() - 8),
                           r.height());
        name->show();
        value->show();
        QPointer<QLabel> target(value);
        QPointer<WIFINetworkSpeedViewController> self(this);
        DispatchQueue::global()->async([title, target, self, generation] {
            const QString text = getInfo(title);
            DispatchQueue::main()->async([text, target, self, generation] {
                if (!target || !self || self->m_rowsGeneration != generation)
                    return;
                target->setText(text);
                UIUtil::setTextAttribute(target,
                                         UIInfo::nsMyUI(QStringLiteral("wifi_speedview_wifiinfo_textfield_font1")),
                                         Qt::AlignLeft | Qt::AlignVCenter);
                // Fitted last, when both the text and its font are set.
                fitText(target);
            });
        });
    }
}

// Rates a whole number and keeps its original text: "-55" gives "-55 (Good)". The bounds are
// strict, so -80 is already "Not Good" and -150 "Bad". A missing signal, other text or a number
// too large for 64 bits gives "Unknown".
QString WIFINetworkSpeedViewController::signalText(const std::optional<QString> &signal)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!signal || !whole.match(*signal).hasMatch())
        return kUnknown;
    bool ok = false;
    const qlonglong n = signal->toLongLong(&ok);
    if (!ok)
        return kUnknown;
    if (n > -80)
        return *signal + QStringLiteral(" (Good)");
    if (n > -150)
        return *signal + QStringLiteral(" (Not Good)");
    return *signal + QStringLiteral(" (Bad)");
}

// Runs on a worker thread, so it uses its own WiFiInfo and touches no member or widget. The title
// is compared in its untranslated form, and one that isn't listed gives "Unknown".
QString WIFINetworkSpeedViewController::getInfo(const QString &title)
{
    const WiFiInfo info;
    if (title == QLatin1String("IP"))
        return info.ipAddress().value_or(kUnknown);
    if (title == QLatin1String("Signal"))
        return signalText(info.signal());
    if (title == QLatin1String("Subnet Mask"))
        return info.subway().value_or(kUnknown);
    // A failed sweep counts as an empty list, so this row reads "0" where the others would read
    // "Unknown".
    if (title == QLatin1String("Connecting Device"))
        return QString::number(LanSweep::getSameNetworkSegment(info).value_or(QStringList()).size());
    if (title == QLatin1String("Gateway"))
        return info.gateWay().value_or(kUnknown);
    if (title == QLatin1String("Mac Address"))
        return info.macAddress().value_or(kUnknown);
    return kUnknown;
}

// Lists the IPv4 and IPv6 addresses of interfaces that are up, running and not loopback. An
// interface with several addresses adds one entry for each, in the order Qt reports them.
QStringList WIFINetworkSpeedViewController::getIFAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol || ip.protocol() == QAbstractSocket::IPv6Protocol)
                addresses.append(ip.toString());
        }
    }
    return addresses;
}

void WIFINetworkSpeedViewController::setSpeedTestProgramForTesting(std::optional<QString> program)
{
    g_program = std::move(program);
}

void WIFINetworkSpeedViewController::setSpeedTestTimeLimitForTesting(std::optional<std::chrono::milliseconds> limit)
{
    g_limit = limit;
}

QString WIFINetworkSpeedViewController::speedTestProgram()
{
    return g_program ? *g_program : Bundle::main().pathForResource(QStringLiteral("speedtest.py"), QString());
}

// Without an override the limit is 120 seconds, converted to 120000 milliseconds.
std::chrono::milliseconds WIFINetworkSpeedViewController::speedTestTimeLimit()
{
    return g_limit.value_or(std::chrono::seconds(120));
}

// The page that owns the test button is two levels up, above the tab container. Null when this
// screen isn't hosted that way, so callers must check it.
WIFIDetailViewController *WIFINetworkSpeedViewController::shell() const
{
    ViewController *tabs = parentViewController();
    return tabs ? qobject_cast<WIFIDetailViewController *>(tabs->parentViewController()) : nullptr;
}

// Returns once the process has been started; everything after that happens in the handlers below.
// Each of them compares its own process with m_process, so signals from a test that has already
// ended are ignored.
void WIFINetworkSpeedViewController::testSpeed()
{
    // The disabled button keeps a second test from starting; so does this.
    if (m_process)
        return;
    if (WIFIDetailViewController *page = shell(); page && page->cleanBtn) {
        page->cleanBtn->setEnabled(false);
        UIUtil::setBtnAttribute(page->cleanBtn, L(QStringLiteral("Testing")),
                                UIInfo::nsMyUI(QStringLiteral("clean_junkfile_clean_font")));
    }
    // Cleared so that leftovers of the previous test can't mix with the new output.
    m_output = SpeedTestOutput();
    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(speedTestProgram());
    // Standard output holds the values to parse and standard error the text for the log, so the
    // two must not be merged.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString key = AppModuleService::companyName() + QStringLiteral("speedtest_link");
    // A value equal to the key itself counts as not set, and the script then starts without the
    // variable.
    if (const QString server = SettingInfo::valueOf(key); server != key)
        env.insert(QStringLiteral("ZENTIDY_SPEEDTEST_URL"), server);
    process->setProcessEnvironment(env);
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            showValues(m_output.append(process->readAllStandardOutput()));
    });
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (process != m_process)
            return;
        // Output may still be waiting when the process ends: it's read first, and finish is called
        // only once nothing more can come.
        showValues(m_output.append(process->readAllStandardOutput()));
        showValues(m_output.finish());
        const QString error = QString::fromUtf8(process->readAllStandardError()).trimmed();
        if (status == QProcess::NormalExit && code == 0) {
            endTest(QString());
            return;
        }
        // Only the last 400 characters of the error text are logged; the user gets a plain
        // sentence instead.
        ZENTIDY_LOG(QStringLiteral("speed test ended with %1: %2").arg(code).arg(error.right(400)));
        endTest(QStringLiteral("The speed test could not reach its server. Check the network connection."));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Qt sends no finished signal after a failed start, so that case ends the test here. A
        // crash does bring finished and is dealt with there, which keeps endTest from running
        // twice.
        if (process != m_process || error != QProcess::FailedToStart)
            return;
        ZENTIDY_LOG(QStringLiteral("speed test could not start: %1").arg(process->errorString()));
        endTest(QStringLiteral("The speed test could not be started."));
    });
    m_testLimit = new QTimer(this);
    m_testLimit->setSingleShot(true);
    connect(m_testLimit, &QTimer::timeout, this, [this, process] {
        if (process != m_process)
            return;
        // Without this, killing the process would deliver finished during the wait, and the test
        // would end with the message about the server instead of the one about time.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(2000);
        endTest(QStringLiteral("The speed test took too long and was stopped."));
    });
    // Started before the process, since a failed start can be reported from within start() and
    // endTest must then find the timer to stop it.
    m_testLimit->start(speedTestTimeLimit());
    process->start(QIODevice::ReadOnly);
}

// A chunk of output may carry only some of the three values; those it lacks leave their fields as
// they are.
void WIFINetworkSpeedViewController::showValues(const SpeedTestOutput::Values &values)
{
    const QList<QPair<QLabel *, std::optional<QString>>> fields{
        {downloadTextField, values.download}, {uploadTextField, values.upload}, {delayTextField, values.delay}};
    for (const auto &[field, value] : fields) {
        if (!value || !field)
            continue;
        field->setText(*value);
        styleValue(field);
    }
}

// Lowers the size one step at a time until the text fits or the limit of 9 pixels or 7 points is
// reached, and a text still too wide is left at that size. The width to fit is taken as 40 at
// least, so a field not yet laid out doesn't push the font straight to the minimum.
void WIFINetworkSpeedViewController::fitText(QLabel *field)
{
    // A long value steps its font down rather than being cut; the theme
    // gives pixel or point sizes, so both are stepped.
    QFont font = field->font();
    const int room = std::max(40, field->contentsRect().width() - 2);
    const auto wide = [field](const QFont &f) { return QFontMetrics(f).horizontalAdvance(field->text()); };
    while (wide(font) > room) {
        // Qt reports a pixel size of -1 for a font set in points, which is how the two cases are
        // told apart.
        if (font.pixelSize() > 0) {
            if (font.pixelSize() <= 9)
                break;
            font.setPixelSize(font.pixelSize() - 1);
        } else {
            if (font.pointSizeF() <= 7)
                break;
            font.setPointSizeF(font.pointSizeF() - 1);
        }
    }
    field->setFont(font);
}

// The common end of a test; an empty failure means success. It may be called from a signal of the
// timer or the process, so both are released with deleteLater rather than deleted on the spot.
void WIFINetworkSpeedViewController::endTest(const QString &failure)
{
    if (m_testLimit) {
        m_testLimit->stop();
        m_testLimit->deleteLater();
    }
    if (m_process)
        m_process->deleteLater();
    // From here on late signals no longer match and testSpeed can start a new test, so this comes
    // before the button is enabled and listeners are told.
    m_process = nullptr;
    if (WIFIDetailViewController *page = shell(); page && page->cleanBtn) {
        page->cleanBtn->setEnabled(true);
        page->setBtn();
    }
    // Sent before the alert opens, and for success and failure alike.
    emit speedTestEnded();
    if (!failure.isEmpty())
        UIUtil::dialogAlert(L(QStringLiteral("Error")), L(failure));
}
