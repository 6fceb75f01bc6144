/*
 * Lists the mounted removable volumes and lets the user eject one, reveal it or open the guide.
 * getUSBInfo reads the volumes into diskInfo and reloadData draws the table from it, at first in
 * viewWillAppear and then through updateUSB, on each timer tick and after an unmount has answered.
 * Rows have no identity of their own: rowOrder maps them to URLs, and the choice lives in m_chosen
 * as a URL. Whoever changes diskInfo must therefore call reloadData before a row number is used
 * again.
 */
#include "ui/ntfs/USBViewController.h"

#include "core/SwitchLanguageService.h"
#include "platform/Workspace.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/ntfs/NTFSScreens.h"
#include "ui/ntfs/USBGuideViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Dark grey on the window's fixed light grey, in both looks.
const QColor kUsbEmptyTextColor(60, 60, 67);

} // namespace

#include <algorithm>

USBWindowController::USBWindowController(ContentMaker content, QObject *parent)
    : WindowController(QStringLiteral("USBWindowController"), std::move(content), QSize(560, 360), parent)
{}

USBViewController::USBViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("USBViewController"));
    // Only the interval is set here. viewWillAppear starts the timer and viewDidDisappear stops
    // it, so a hidden window does not keep reading the volumes.
    timer.setInterval(3000);
    connect(&timer, &QTimer::timeout, this, [this] { updateUSB(); });
}

void USBViewController::loadView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(12);
    topCustomView = namedviews::make<QWidget>(this, "topCustomView");
    topCustomView->setFixedHeight(44);
    auto *top = new QVBoxLayout(topCustomView);
    titleLabel = namedviews::makeLabel(topCustomView, "titleLabel");
    top->addWidget(titleLabel);
    layout->addWidget(topCustomView);
    writeTableView = new QTableWidget(0, 3, this);
    writeTableView->setObjectName(QStringLiteral("writeTableView"));
    writeTableView->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Format"), QStringLiteral("Writable")});
    writeTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    writeTableView->verticalHeader()->hide();
    writeTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    writeTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    writeTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only a row the user selects counts as chosen; clearing the selection keeps the choice.
    connect(writeTableView, &QTableWidget::itemSelectionChanged, this, [this] {
        // An empty selection is skipped here, which leaves m_chosen alone. Selection is by single
        // whole rows, so the first range's top row is the selected row.
        const QList<QTableWidgetSelectionRange> ranges = writeTableView->selectedRanges();
        if (!ranges.isEmpty())
            chooseRow(ranges.first().topRow());
    });
    connect(writeTableView, &QTableWidget::cellDoubleClicked, this, [this] { doubleAction(); });
    emptyTextField = namedviews::makeLabel(this, "emptyTextField");
    emptyTextField->setWordWrap(true);
    emptyTextField->setAlignment(Qt::AlignCenter);
    emptyTextField->hide();
    auto *tableBox = new QHBoxLayout;
    tableBox->setContentsMargins(16, 0, 16, 0);
    // The table and the empty text share this box, and reloadData shows exactly one of them, so
    // the visible one gets the whole space.
    tableBox->addWidget(writeTableView);
    tableBox->addWidget(emptyTextField);
    layout->addLayout(tableBox, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    writeBtn = namedviews::make<WatchBtnView>(this, "writeBtn");
    flashBtn = namedviews::make<WatchBtnView>(this, "flashBtn");
    for (WatchBtnView *b : {writeBtn.data(), flashBtn.data()}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedSize(150, 40);
        buttons->addWidget(b);
        buttons->addSpacing(12);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(writeBtn, &QAbstractButton::clicked, this, [this] { wirteAction(); });
    connect(flashBtn, &QAbstractButton::clicked, this, [this] { flashAction(); });
}

void USBViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setWindowWithoutTitle();
    // The order matters: setView makes sure the widgets exist, getUSBInfo fills diskInfo, and
    // reloadData needs both. Without this first read the list would stay empty until the first
    // tick, three seconds later.
    setView();
    getUSBInfo();
    reloadData();
    timer.start();
}

void USBViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    timer.stop();
}

void USBViewController::setWindowWithoutTitle()
{
    if (QMainWindow *w = qobject_cast<QMainWindow *>(window()))
        w->setWindowTitle(QStringLiteral("NTFS"));
}

void USBViewController::setView()
{
    // Everything below uses widgets created in loadView, so the view has to be there first, also
    // when setView is called before the window is shown.
    loadViewIfNeeded();
    ntfsscreens::setBackground(topCustomView, QColor(252, 252, 252));
    ntfsscreens::setBackground(this, QColor(247, 247, 247));
    titleLabel->setText(QStringLiteral("NTFS"));
    emptyTextField->setText(SwitchLanguageService::getLocalString(
        QStringLiteral("No removable volume is mounted. Connect a USB drive or a memory card to see it here.")));
    UIUtil::setTextAttribute(emptyTextField, UIInfo::nsMyUI(QStringLiteral("maintanence_dns_desc_category_font1")),
                             Qt::AlignCenter);
    // The window stays light in the dark look: the theme's light text would
    // vanish on it.
    QPalette text = emptyTextField->palette();
    text.setColor(QPalette::WindowText, kUsbEmptyTextColor);
    emptyTextField->setPalette(text);
    UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI(QStringLiteral("top_select_btn_font")), Qt::AlignHCenter);
    // The tool's buttons as the disk page has them: white titles on the actions' gradient.
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("clean_junkfile_clean_font"));
    UIUtil::setBtnAttribute(writeBtn, QStringLiteral("Write"), font);
    UIUtil::setBtnAttribute(flashBtn, QStringLiteral("Eject"), font);
    for (WatchBtnView *b : {writeBtn.data(), flashBtn.data()}) {
        // The gradient runs from left to right, from (0, 0) to (1, 0). The buttons were fixed at
        // 150 by 40 in loadView, so a radius of 20 is half their height and makes the ends round;
        // a new height needs a new radius.
        GradientLayer layer = UIUtil::getLayer(QRectF(QPointF(0, 0), QSizeF(b->size())),
                                               UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual")),
                                               {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
        layer.cornerRadius = 20;
        layer.masksToBounds = true;
        b->setWantsLayer(true);
        b->setLayer(layer);
    }
}

QList<QUrl> USBViewController::rowOrder() const
{
    QList<QUrl> order = diskInfo.keys();
    std::sort(order.begin(), order.end(), [](const QUrl &a, const QUrl &b) { return a.toString() > b.toString(); });
    return order;
}

void USBViewController::getUSBInfo()
{
    // Cleared first so that volumes unmounted since the last read disappear. The table still shows
    // the old rows until reloadData runs.
    diskInfo.clear();
    for (const USBServices::RemovableVolume &volume : USBServices::removableVolumes())
        diskInfo.insert(volume.url, volume);
}

void USBViewController::reloadData()
{
    const QList<QUrl> order = rowOrder();
    // Changing the rows and selecting one below would otherwise emit itemSelectionChanged and run
    // chooseRow, as if the user had made a choice.
    const QSignalBlocker quiet(writeTableView);
    writeTableView->setVisible(!order.isEmpty());
    emptyTextField->setVisible(order.isEmpty());
    writeTableView->setRowCount(int(order.size()));
    for (int row = 0; row < order.size(); ++row) {
        const USBServices::RemovableVolume &volume = diskInfo.value(order.at(row));
        const QStringList texts{volume.name, volume.description,
                                volume.writable ? QStringLiteral("Yes") : QStringLiteral("No")};
        // The table owns its items and deletes the one a cell held before, so the repeated
        // refreshes do not pile them up.
        for (int column = 0; column < 3; ++column)
            writeTableView->setItem(row, column, new QTableWidgetItem(texts.at(column)));
        // Finds the chosen volume at its new place by URL. When it is gone m_chosen is still kept,
        // so the volume is selected again if it comes back under the same URL.
        if (m_chosen && order.at(row) == *m_chosen)
            writeTableView->selectRow(row);
    }
}

void USBViewController::updateUSB()
{
    getUSBInfo();
    reloadData();
}

void USBViewController::chooseRow(int row)
{
    const QList<QUrl> order = rowOrder();
    // Keeps the earlier choice when the row lies outside the current list.
    if (row < 0 || row >= order.size())
        return;
    // This is the row at the moment of the choice and reloads do not adjust it. The actions go by
    // m_chosen instead.
    currentRow = row;
    m_chosen = order.at(row);
}

void USBViewController::wirteAction()
{
    // Tested before the choice of a volume, so without ntfs-3g the package page opens even when no
    // row is selected.
    if (!USBServices::ntfsInstalled()) {
        UIUtil::openLink(USBGuideViewController::downloadAddress());
        return;
    }
    // The one thing missing is a volume to write to.
    if (!m_chosen || !diskInfo.contains(*m_chosen)) {
        UIUtil::dialogAlert(QStringLiteral("Please Choose Disk"), QString());
        return;
    }
    // The guide is made from the storyboard-like name of the window's edition, "pro" unless the
    // enclosing tab screen leads to a window with a model. A version of "pro" gives
    // "proToolKitModel".
    QString variant = QStringLiteral("pro");
    if (auto *tabs = qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController())) {
        ToolKitWindowProtocol *window = tabs->rootViewController ? tabs->rootViewController->windowDelegate : nullptr;
        if (window && window->modelInfo())
            variant = window->modelInfo()->version;
    }
    WindowController *guide = SceneFactory::instantiateWindowController(variant + QStringLiteral("ToolKitModel"),
                                                                        QStringLiteral("USBGuideWindowController"));
    if (!guide)
        return;
    // As a child of this screen the guide is deleted with it at the latest. The list holds
    // QPointers, so an entry turns null if its guide goes earlier.
    guide->setParent(this);
    guides.append(guide);
    guide->showWindow();
}

void USBViewController::flashAction()
{
    // The volume chosen, by its path: it may have moved to another row, or gone.
    if (!m_chosen || !diskInfo.contains(*m_chosen)) {
        UIUtil::dialogAlert(QStringLiteral("Please Choose Disk"), QString());
        return;
    }
    // A copy, because a refresh clears diskInfo and would take the entry away.
    const USBServices::RemovableVolume volume = diskInfo.value(*m_chosen);
    // The answer may come after this screen is destroyed; the QPointer is null then and nothing is
    // touched. The result itself is not looked at: the list is read again after success and
    // failure alike.
    QPointer<USBViewController> self(this);
    USBServices::unmount(volume.device, volume.url.toLocalFile(), [self](bool) {
        if (self)
            self->updateUSB();
    });
}

void USBViewController::doubleAction()
{
    // This is the table's own current row, not the currentRow member, so it needs its own range
    // check against the volumes.
    const int row = writeTableView->currentRow();
    const QList<QUrl> order = rowOrder();
    if (row < 0 || row >= order.size())
        return;
    QString path = order.at(row).toLocalFile();
    // With a trailing slash QFileInfo would take the volume itself for the folder:
    // "/media/u/STICK/" gives "/media/u/STICK", but once cut it gives "/media/u". The size test
    // keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    Workspace::selectFile(QFileInfo(path).path());
}
