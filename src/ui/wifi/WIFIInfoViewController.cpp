/*
 * Drives the window that lists remembered or nearby networks with their passwords. Appearing
 * starts a load: initData reads the stored password records, then asks the helper for the history
 * or scans on a worker, and the answer is merged into sweepInfos on the main thread. Each load
 * takes a new number, and an answer carrying an older number is dropped. Row actions find their
 * record through rowAt, change it in place, write it back to the store and rebuild the table. The
 * ends of loads and of most row actions are announced with listChanged.
 */
#include "ui/wifi/WIFIInfoViewController.h"

#include "core/DispatchQueue.h"
#include "core/OrderlyStop.h"
#include "core/PropertyList.h"
#include "engines/wifi/WiFiInfo.h"
#include "privileged/DeleteFilesProgressProtocol.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/shell/SceneFactory.h"
#include "ui/wifi/WIFIInfoDetailDD.h"
#include "ui/wifi/WIFIWindowEjectViewController.h"
#include "ui/wifi/WifiScreens.h"
#include "ui/wifi/WifiSystemCheck.h"

#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

using wifiscreens::L;

// Hands the helper's answer to the screen on the main thread, while the
// screen lives and the load is still the latest.
class WifiHistoryReceiver final : public DeleteFilesProgressProtocol
{
public:
    // The load number is fixed here, so the receiver keeps speaking for the request it was made
    // for even after a newer one has started.
    WifiHistoryReceiver(WIFIInfoViewController *screen, int load) : m_screen(screen), m_load(load) {}

    // The block copies the screen pointer, the number and the answer, not the receiver itself. The
    // screen may therefore release the receiver while a block is still queued.
    void installFailWithError(const QString &error, qint64 moduleIndex) override
    {
        DispatchQueue::main()->async([screen = m_screen, load = m_load, error, moduleIndex] {
            if (screen && screen->isLatestLoad(load))
                screen->installFail(error, moduleIndex);
        });
    }
    void processedWithUrl(const QString &, qint64, qint64) override {}
    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override
    {
        DispatchQueue::main()->async([screen = m_screen, load = m_load, result, folders, moduleIndex] {
            // Both checks run on the main thread, where the screen is also destroyed, so it can't
            // vanish between the check and the call.
            if (screen && screen->isLatestLoad(load))
                screen->finished(result, folders, moduleIndex);
        });
    }

private:
    QPointer<WIFIInfoViewController> m_screen;
    int m_load;
};

WIFIInfoWindowController::WIFIInfoWindowController(QObject *parent)
    : ToolWindow([] { return new WIFIInfoViewController; }, parent)
{}

// The base class finishes its own set-up before the window is tied to the appearance.
void WIFIInfoWindowController::windowDidLoad()
{
    ToolWindow::windowDidLoad();
    toolwindow::followAppearance(this);
}

WIFIInfoViewController::WIFIInfoViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("WIFIInfoViewController"));
}

// Defined here because the header only forward-declares WIFIInfoDetailDD, and destroying the
// unique_ptr needs the complete type.
WIFIInfoViewController::~WIFIInfoViewController() = default;

void WIFIInfoViewController::buildViews()
{
    topCustomView = cleanscreens::makePanel(this, "topCustomView");
    bottomView = cleanscreens::makePanel(this, "bottomView");
    featureTextField = cleanscreens::makeLabel(topCustomView, "featureTextField");
    reloadIndicator = namedviews::make<QProgressBar>(topCustomView, "reloadIndicator");
    // An empty range makes the bar a busy indicator, as neither kind of load reports progress.
    reloadIndicator->setRange(0, 0);
    reloadIndicator->setTextVisible(false);
    reloadIndicator->hide();
    detailScrollView = namedviews::make<QWidget>(bottomView, "detailScrollView");
    detailTableView = namedviews::make<TableView>(detailScrollView, "detailTableView");
    // The name must match the one reloadTableView gives to WIFIInfoDetailDD; viewFor stops the
    // program if the table can't make a cell under it.
    detailTableView->registerCellView(QStringLiteral("WIFISweepTableCellView"),
                                      [] { return new WIFISweepTableCellView; });
    emptyTextField = cleanscreens::makeLabel(bottomView, "emptyTextField");
    emptyTextField->setWordWrap(true);
    emptyTextField->hide();
}

// A 64-pixel header sits above the list, which keeps 12 pixels free on each side and 8 above and
// below. At 820 by 520 the bottom view is 820 by 456 and the table 796 by 440.
void WIFIInfoViewController::layoutViews(int w, int h)
{
    const int top = 64;
    topCustomView->setGeometry(0, 0, w, top);
    featureTextField->setGeometry(24, 16, w - 200, 36);
    reloadIndicator->setGeometry(w - 150, 28, 120, 8);
    bottomView->setGeometry(0, top, w, h - top);
    detailScrollView->setGeometry(12, 8, w - 24, h - top - 16);
    detailTableView->setGeometry(0, 0, w - 24, h - top - 16);
    emptyTextField->setGeometry(40, 40, std::max(0, w - 80), 60);
}

void WIFIInfoViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setView();
}

// The load is started first, so the reload after it already counts as loading and leaves out the
// "no service" text. Until the answer comes, the table shows the heading and the rows that an
// earlier load left.
void WIFIInfoViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    initData();
    reloadTableView();
}

// A change of appearance or language only redraws: texts, colours and cells are made again from
// the records at hand, and no new load is started.
void WIFIInfoViewController::setDrakTopShadowView()
{
    setView();
    reloadTableView();
}

void WIFIInfoViewController::SwitchLanguage()
{
    setView();
    reloadTableView();
}

// Can be called at any time, since it builds the views first if needed. It sets colours and texts
// only and leaves the records alone.
void WIFIInfoViewController::setView()
{
    loadViewIfNeeded();
    topCustomView->setWantsLayer(true);
    topCustomView->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("wifi_sweepview_subwindow_top_bg_color"));
    topCustomView->update();
    bottomView->setWantsLayer(true);
    bottomView->setLayer(
        UIUtil::getLayer(QRectF(detailScrollView->geometry()),
                         UIInfo::nsGradualColor(QStringLiteral("detail_junkfile_detail_left_table_gradual")),
                         {0.0, 0.5, 1.0}, QPointF(0, 1), QPointF(0, 0)));
    wifiscreens::setClearList(detailTableView);
    const QString heading = L(kind != 0 ? QStringLiteral("History WiFi") : QStringLiteral("Nearby WiFi"));
    // Qt returns the widget itself from window() when it has no parent window; in that case there
    // is no surrounding window to title.
    if (QWidget *w = window(); w && w != this)
        w->setWindowTitle(heading);
    featureTextField->setText(heading);
    UIUtil::setTextAttribute(featureTextField, UIInfo::nsMyUI(QStringLiteral("wifi_sweepview_subview_toptitle_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
}

// Starts a load and returns before the answer is in. Stored records are read first, so
// plistCategory is filled by the time sweepInfos goes to either merge. Only wifiCategory is
// cleared here; the history and nearby lists stay until the merge.
void WIFIInfoViewController::initData()
{
    reloadIndicator->show();
    if (!sweepInfos)
        sweepInfos = std::make_shared<WIFIInfos>(QList<WIFIInfos::Row>());
    sweepInfos->wifiCategory.clear();
    if (WIFIService::hadWIFIPlist()) {
        const auto [dict, ok, message] = WIFIService::decrytWifiPlistInfo();
        Q_UNUSED(ok);
        Q_UNUSED(message);
        sweepInfos->plistCategory = WIFIService::handleDictonary(dict);
    } else if (WIFIService::createWIFIPlist().first) {
        // A newly created store is still plain, so it's read and parsed here before the same bytes
        // go to encryptPlist. Data that doesn't parse counts as an empty dictionary.
        QFile file(WIFIService::wifiInfoPath());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            file.close();
            const QVariantMap dict = PropertyList::fromData(data).value_or(QVariant()).toMap();
            sweepInfos->plistCategory = WIFIService::handleDictonary(dict);
            WIFIService::encryptPlist(data);
        }
    }
    // If load 1 is still running when load 2 starts, m_load becomes 2 and the late answer of load
    // 1 no longer matches, so it can't overwrite newer rows.
    const int load = ++m_load;
    if (kind != 0) {
        // The known networks come from the helper even so; without the
        // service an empty list says why.
        m_noService = !WiFiInfo::serviceFound();
        m_noDevice = false;
        // Besides taking the answer, a set m_receiver marks the request as open; finished and
        // installFail clear it, and a second answer then does nothing.
        m_receiver = std::make_shared<WifiHistoryReceiver>(this, load);
        WIFIService::getHistoryWIFI(m_receiver);
        return;
    }
    // A scan takes seconds: it runs on a worker, the merge here.
    QPointer<WIFIInfoViewController> self(this);
    // The worker only gathers values and never touches the screen, because widgets belong to the
    // main thread. The screen may close during the scan, hence the guarded pointer, which is
    // tested only back on the main thread.
    DispatchQueue::global()->async([self, load] {
        const bool service = WiFiInfo::serviceFound();
        const bool device = service && WiFiInfo().interfaceName().has_value();
        const WIFIService::SsidMap nearby = WIFIService::getNeartByWIFI();
        DispatchQueue::main()->async([self, load, nearby, service, device] {
            if (!self || self->m_load != load || !self->sweepInfos)
                return;
            self->m_noService = !service;
            // At most one of the two flags is set: without a service, nothing can be said about
            // the device.
            self->m_noDevice = service && !device;
            WIFIService::getNearbyWIFI(self->sweepInfos.get(), nearby);
            // The indicator has to stop before the reload, because reloadTableView holds back the
            // "no service" or "no device" text while isLoading is true.
            self->stopIndicator();
            self->reloadTableView();
            emit self->listChanged();
        });
    });
}

// The list is a copy, but its rows refer to the shared records, so a change made through a row
// shows up at the next reload.
QList<WIFIInfos::Row> WIFIInfoViewController::shownRows() const
{
    if (!sweepInfos)
        return {};
    return kind != 0 ? sweepInfos->historyWIFICategory : sweepInfos->nearybyWIFICategory;
}

// Tests isHidden rather than isVisible: a bar that was shown inside a window not yet on screen is
// not visible, though the load is running. Before the views exist the answer is false.
bool WIFIInfoViewController::isLoading() const
{
    return reloadIndicator && !reloadIndicator->isHidden();
}

// The data source is made on the first call and kept. Its callbacks may hold a bare this because
// the screen owns it. The records are replaced before reloadData, so that the table asks for its
// rows against the new count.
void WIFIInfoViewController::reloadTableView()
{
    loadViewIfNeeded();
    if (!detailDD) {
        detailDD =
            std::make_unique<WIFIInfoDetailDD>(QList<CategoryInfo>(), QStringLiteral("WIFISweepTableCellView"), this);
        detailDD->updatePassworkAction = [this](int row, const QString &password) {
            updatePasswordAction(row, password);
        };
        detailDD->connectToWiFiAction = [this](int row, int state) { connectToWiFiAction(row, state); };
        detailDD->showPasswordAction = [this](int row, int state) { showPasswordAction(row, state); };
        detailTableView->setDataSource(detailDD.get());
    }
    detailDD->reloadCategory(shownRows());
    detailTableView->reloadData();
    // An empty list alone isn't explained: the text needs a known cause, no rows and a finished
    // load. If the service is missing, its text is the one used.
    const bool say = (m_noService || m_noDevice) && shownRows().isEmpty() && !isLoading();
    if (say) {
        emptyTextField->setText(L(m_noService ? WiFiInfo::noServiceText() : WiFiInfo::noDeviceText()));
        UIUtil::setTextAttribute(emptyTextField, UIInfo::nsMyUI(QStringLiteral("wifi_desc_font")), Qt::AlignCenter);
        emptyTextField->raise();
    }
    emptyTextField->setVisible(say);
}

// Each key of the answer is a text, and the first number of its value is the network's position.
// For example "Cafe" at 0, "aa:bb:cc:dd:ee:ff" at 0 and "Lone" at 1 give one pair, "Cafe" with
// that address; position 1 has a single text and is dropped. Pairs come out in rising order of
// position.
WIFIService::SsidMap WIFIInfoViewController::groupKnownNetworks(const Folders &folders)
{
    QMap<qint64, QStringList> byPosition;
    for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        byPosition[it.value().first()].append(it.key());
    }
    WIFIService::SsidMap pairs;
    for (const QStringList &texts : std::as_const(byPosition)) {
        if (texts.size() < 2)
            continue;
        QString name;
        QString address;
        for (const QString &text : texts) {
            if (text.split(QLatin1Char(':')).size() == 6) {
                // The first address at a position is kept, whereas a later name replaces an
                // earlier one.
                if (address.isEmpty())
                    address = text;
            } else {
                name = text;
            }
        }
        // A position without an address cannot come from the helper; it
        // gives no row rather than a row that can never be joined.
        if (address.isEmpty())
            continue;
        // Names are unique in the result: a repeated name keeps its place in the list and takes
        // the address of the later position.
        auto same = std::find_if(pairs.begin(), pairs.end(), [&](const auto &p) { return p.first == name; });
        if (same != pairs.end())
            same->second = address;
        else
            pairs.append({name, address});
    }
    return pairs;
}

// The result flag isn't looked at; the folders alone decide which rows appear. Without an open
// request the call does nothing.
void WIFIInfoViewController::finished(bool, const Folders &folders, qint64)
{
    if (!m_receiver)
        return;
    m_receiver.reset();
    if (sweepInfos)
        WIFIService::getHistoryWIFI(sweepInfos.get(), groupKnownNetworks(folders));
    stopIndicator();
    reloadTableView();
    emit listChanged();
}

// The error text isn't shown. Rows from an earlier load stay, and the reload explains an empty
// list if the service was found missing.
void WIFIInfoViewController::installFail(const QString &, qint64)
{
    // A failure of a request already answered or replaced changes nothing.
    if (!m_receiver)
        return;
    m_receiver.reset();
    stopIndicator();
    reloadTableView();
    emit listChanged();
}

void WIFIInfoViewController::stopIndicator()
{
    if (reloadIndicator)
        reloadIndicator->hide();
}

// Guards each row action against the heading's -1 and against an index that no longer fits, since
// the list may have been reloaded since the cell was made.
std::optional<WIFIInfos::Row> WIFIInfoViewController::rowAt(int row) const
{
    const QList<WIFIInfos::Row> rows = shownRows();
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    return rows.at(row);
}

// Starts from the stored dictionary, decrypted anew for each write, rather than from the copy read
// at load time, and updates this one record in it.
void WIFIInfoViewController::writeBack(const WIFIInfos::Row &record)
{
    auto [dict, ok, message] = WIFIService::decrytWifiPlistInfo();
    Q_UNUSED(ok);
    Q_UNUSED(message);
    WIFIService::updatePlistDictonary(dict, record);
}

// Works only when kind is 1, so nearby rows don't react. A password already held just has its flag
// switched and saved; otherwise it's fetched first, and the rest happens in the callback.
void WIFIInfoViewController::showPasswordAction(int row, int state)
{
    if (kind != 1)
        return;
    const std::optional<WIFIInfos::Row> record = rowAt(row);
    if (!record)
        return;
    if (!(*record)->password.isEmpty()) {
        (*record)->isShowPassword = state != 0;
        writeBack(*record);
        reloadTableView();
        emit listChanged();
        return;
    }
    QPointer<WIFIInfoViewController> self(this);
    // The record is held, not its row number: a reload during the lookup may reorder the list, and
    // the password must still go to the network that was clicked.
    const WIFIInfos::Row target = *record;
    WIFIService::getWIFIPassword(target->ssid, [self, target, state](const QString &password) {
        DispatchQueue::main()->async([self, target, state, password] {
            if (!self)
                return;
            if (password.isEmpty()) {
                UIUtil::dialogAlert(L(QStringLiteral("Error")), L(QStringLiteral("Get WiFi password failed")));
                emit self->listChanged();
                return;
            }
            target->isShowPassword = state == 1;
            target->password = password;
            self->writeBack(target);
            self->reloadTableView();
            emit self->listChanged();
        });
    });
}

// Works in both modes and ignores the password argument. The shown flag is left as it is, so a
// hidden password is replaced without being revealed.
void WIFIInfoViewController::updatePasswordAction(int row, const QString &)
{
    const std::optional<WIFIInfos::Row> record = rowAt(row);
    if (!record)
        return;
    QPointer<WIFIInfoViewController> self(this);
    const WIFIInfos::Row target = *record;
    WIFIService::getWIFIPassword(target->ssid, [self, target](const QString &password) {
        DispatchQueue::main()->async([self, target, password] {
            if (!self)
                return;
            if (password.isEmpty()) {
                UIUtil::dialogAlert(L(QStringLiteral("Update Error")),
                                    L(QStringLiteral("The specified item could not be found in the keychain.")));
                emit self->listChanged();
                return;
            }
            target->password = password;
            self->writeBack(target);
            self->reloadTableView();
            emit self->listChanged();
        });
    });
}

// Checks in order: system restriction, valid row, known password. Only a record with a real
// password is joined directly; an empty or default one leads to the prompt. The state argument
// plays no part.
void WIFIInfoViewController::connectToWiFiAction(int row, int)
{
    if (WifiSystemCheck::isRestricted()) {
        UIUtil::dialogAlert(L(QStringLiteral("Error")),
                            L(QStringLiteral("This feature cannot be used above macOS 10.14")));
        return;
    }
    const std::optional<WIFIInfos::Row> record = rowAt(row);
    if (!record)
        return;
    // Name and password are copied out, so the worker doesn't read the record while the main
    // thread may be changing it.
    const QString ssid = (*record)->ssid;
    const QString password = (*record)->password;
    if (password.isEmpty() || password == WIFIService::defaultPasswod) {
        openJoinPrompt(ssid);
        return;
    }
    // A join scans and waits for the association: never on this thread.
    QPointer<WIFIInfoViewController> self(this);
    DispatchQueue::global()->async([self, ssid, password] {
        QString failure;
        const bool joined = WIFIService::joinWIFI(ssid, password, nullptr, &failure);
        DispatchQueue::main()->async([self, joined, failure] {
            // Shown before the screen is tested, so a failed join is reported even if the window
            // has been closed meanwhile.
            if (!failure.isEmpty())
                UIUtil::dialogAlert(L(QStringLiteral("Error")), failure);
            if (!self)
                return;
            // No record has changed; the reload makes the cells ask again which network is joined.
            // A failed join leaves the table alone but is still announced.
            if (joined)
                self->reloadTableView();
            emit self->listChanged();
        });
    });
}

// The name is handed over twice: in the static member before the prompt is made, and to the
// controller itself once its window is loaded.
void WIFIInfoViewController::openJoinPrompt(const QString &ssid)
{
    WIFIWindowEjectViewController::ssid = ssid;
    WindowController *prompt = SceneFactory::instantiateWindowController(QStringLiteral("proToolKitModel"),
                                                                         QStringLiteral("WIFIWindowController"));
    if (!prompt)
        zentidy::orderlyStop(QStringLiteral("the toolkit has no join prompt"));
    prompt->loadWindowIfNeeded();
    if (auto *eject = qobject_cast<WIFIWindowEjectViewController *>(prompt->contentViewController())) {
        // Gives the prompt a way back to this screen.
        eject->reloadController = this;
        eject->setSsid(ssid);
    }
    prompt->showWindow();
}
