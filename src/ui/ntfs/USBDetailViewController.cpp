/*
 * Runs the disk page as a small state machine around one remounted NTFS device. Volume records
 * flow from USBServices into usbCategory, then into the table's source, and currentDisk() picks
 * the record whose files fill the outline; reloads therefore go table first, outline second. A
 * write goes from addAction() through the mount watch to mountSeen() and the copy, or straight to
 * the copy when the device is already remounted, and its reply comes back through Receiver to
 * finished(). hadReset and remountedDisk are set together by mountSeen() and cleared together by
 * unmountDisk(); checking, deleting and further writes depend on both.
 */
#include "ui/ntfs/USBDetailViewController.h"

#include "core/ByteCount.h"
#include "core/DispatchQueue.h"
#include "engines/ntfs/USBServices.h"
#include "engines/operations/HelperOperations.h"
#include "platform/Workspace.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/VerticalScroller.h"
#include "ui/kit/View.h"
#include "ui/ntfs/NTFSScreens.h"
#include "ui/ntfs/USBDetailLists.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/WindowController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>

using ntfsscreens::L;

namespace {

// Shared by all pages and changeable at run time, so addAction() reads it again before it starts
// the timer.
int g_watchIntervalMs = 1000;
// With the default interval of 1000 ms, ten checks give the mount about ten seconds before the
// write is given up.
constexpr int kWatchChecks = 10;
// Tags sent along with a request so that a reply can be told apart. Receiver compares against the
// copy's tag, so the two values must differ.
constexpr qint64 kMountIndex = -1;
constexpr qint64 kCopyIndex = -2;

// Both strings are translation keys. An empty text is passed on as it is, not looked up. A message
// with a filled-in number cannot come through here, because the lookup must happen before the
// number is inserted; cleanAction() calls the dialog directly for that reason.
void alert(const QString &title, const QString &text = {})
{
    UIUtil::dialogAlert(L(title), text.isEmpty() ? QString() : L(text));
}

// Kept untranslated and passed through L at each use, so the same constant follows a language
// change.
const QString kNoVolume = QStringLiteral("No NTFS volume is connected.");

// A path cut to its label's width keeps both ends and shows where it was cut.
void setElidedPath(QLabel *label, const QString &path)
{
    // The cut is measured with the font and width the label has now, so the label must be styled
    // and laid out first. The full path stays readable in the tooltip.
    label->setText(QFontMetrics(label->font()).elidedText(path, Qt::ElideMiddle, std::max(0, label->width())));
    label->setToolTip(path);
}

QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace

// Replies of the privileged link, moved to the main queue; the page may be gone by then.
class USBDetailViewController::Receiver : public DeleteFilesProgressProtocol
{
public:
    explicit Receiver(USBDetailViewController *page) : m_page(page) {}
    // A failure tagged as a mount is let pass: the mount watch runs out by itself and tells the
    // user. A copy has no such timer, so its failure has to be turned into a finished result.
    void installFailWithError(const QString &, qint64 moduleIndex) override
    {
        // A copy that cannot reach the helper ends as a failed one; the page never waits for ever.
        if (moduleIndex == kCopyIndex)
            finishedWithResult(false, {}, moduleIndex);
    }
    // Progress is not shown on this page; the buttons stay disabled until the end result arrives.
    void processedWithUrl(const QString &, qint64, qint64) override {}
    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override
    {
        // The queued block takes its own weak pointer instead of `this`, so it depends neither on
        // the receiver nor on the page still being alive when it runs.
        QPointer<USBDetailViewController> page = m_page;
        DispatchQueue::main()->async([page, result, folders, moduleIndex] {
            if (page)
                page->finished(result, folders, moduleIndex);
        });
    }

private:
    QPointer<USBDetailViewController> m_page;
};

// The timer is only prepared here. It starts in addAction() and stops itself in watchMount(), on
// success or after the last check.
USBDetailViewController::USBDetailViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("USBDetailViewController"));
    m_watch.setInterval(g_watchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, [this] { watchMount(); });
}

USBDetailViewController::~USBDetailViewController() = default;

void USBDetailViewController::setWatchIntervalForTesting(int milliseconds)
{
    g_watchIntervalMs = milliseconds;
}

// Creates and connects the views once, parents before children. Texts, colours and fonts are left
// to setView(), which can then run again on a language change without rebuilding anything.
void USBDetailViewController::buildViews()
{
    leftTopCustomView = namedviews::makePanel(this, "leftTopCustomView");
    rightTopCustomView = namedviews::makePanel(this, "rightTopCustomView");
    rightBottomCustomView = namedviews::makePanel(this, "rightBottomCustomView");
    makeNavButtons(
        leftTopCustomView, backBtn, homeBtn, [this] { backAction(); }, [this] { backHomeAction(); });
    featureTextField = namedviews::makeLabel(leftTopCustomView, "featureTextField");
    logoImageView = namedviews::make<ImageView>(rightTopCustomView, "logoImageView");

    categoryScrollView = namedviews::makePanel(this, "categoryScrollView");
    categoryTableView = namedviews::make<TableView>(categoryScrollView, "categoryTableView");
    categoryTableView->registerCellView(QStringLiteral("USBDetailCategoryCellView"),
                                        [] { return new USBDetailCategoryCellView; });
    ToolKitSuperViewController::setTableView(categoryTableView, categoryScrollView);

    detailScrollView = namedviews::makePanel(this, "detailScrollView");
    detailOutlineView = namedviews::make<OutlineView>(detailScrollView, "detailOutlineView");
    detailOutlineView->setVerticalScrollBar(new VerticalScroller(detailOutlineView));
    detailOutlineView->registerCellView(QStringLiteral("DetailDetailCellView"), [this] {
        auto *cell = new DetailDetailCellView;
        // The handler gets the button, not a row number. The row is asked from the outline at
        // click time, so it is right even when the cell has come to stand in another row since it
        // was made.
        connect(cell->checkBtn, &QAbstractButton::clicked, this,
                [this, box = cell->checkBtn] { rightDetailCtion(box); });
        connect(cell->watchPathBtn, &QAbstractButton::clicked, this,
                [this, button = cell->watchPathBtn] { watchPathAction(button); });
        return cell;
    });
    ToolKitSuperViewController::setTableView(detailOutlineView, detailScrollView);

    topDropView = namedviews::makePanel(rightTopCustomView, "topDropView");
    dropImageViews = namedviews::make<ImageView>(topDropView, "dropImageViews");
    dropTitleLabel = namedviews::makeLabel(topDropView, "dropTitleLabel");
    dropPathLabel = namedviews::makeLabel(topDropView, "dropPathLabel");
    destinationView = namedviews::make<DestinationView>(topDropView, "destinationView");
    volumesBtn = namedviews::makeTextButton<BtnView>(this, "volumesBtn");
    connect(volumesBtn, &QAbstractButton::clicked, this, [this] { volumesAction(); });
    noVolumeLabel = namedviews::makeLabel(detailScrollView, "noVolumeLabel");
    noVolumeLabel->setAlignment(Qt::AlignCenter);
    noVolumeLabel->setWordWrap(true);
    noVolumeLabel->hide();

    cleanSizeTextField = namedviews::makeLabel(rightBottomCustomView, "cleanSizeTextField");
    addBtn = namedviews::makeTextButton<BtnView>(rightBottomCustomView, "addBtn");
    unmountBtn = namedviews::makeTextButton<WatchBtnView>(rightBottomCustomView, "unmountBtn");
    cleanBtn = namedviews::makeTextButton<BtnView>(rightBottomCustomView, "cleanBtn");

    connect(addBtn, &QAbstractButton::clicked, this, [this] { addAction(); });
    connect(unmountBtn, &QAbstractButton::clicked, this, [this] { umountAction(); });
    connect(cleanBtn, &QAbstractButton::clicked, this, [this] { cleanAction(); });
}

// The buttons are placed from the right edge leftwards, each from its neighbour's x, so the order
// of these lines matters. At 700 by 440 the right pane is 440 wide: cleanBtn starts at 300,
// unmountBtn at 168, addBtn at 36, which leaves 4 pixels for the size label.
void USBDetailViewController::layoutViews(int w, int h)
{
    const int left = 260;
    const int top = 120;
    const int bottom = 64;
    leftTopCustomView->setGeometry(0, 0, left, 60);
    placeNavButtons(backBtn, homeBtn);
    featureTextField->setGeometry(92, 10, left - 100, 40);
    // The left column ends with the way to the removable volumes.
    categoryScrollView->setGeometry(0, 60, left, h - 60 - bottom);
    categoryTableView->setGeometry(categoryScrollView->rect());
    volumesBtn->setGeometry(20, h - bottom + 14, left - 40, 34);
    rightTopCustomView->setGeometry(left, 0, w - left, top);
    logoImageView->setGeometry(w - left - 56, 12, 40, 40);
    // At a page width of 700 the drop zone ends at 20 + 350 = 370 and the logo starts at 384, so
    // the two do not overlap.
    topDropView->setGeometry(20, 14, w - left - 90, top - 28);
    dropImageViews->setGeometry(14, (top - 28 - 56) / 2, 56, 56);
    dropTitleLabel->setGeometry(84, 16, topDropView->width() - 100, 26);
    dropPathLabel->setGeometry(84, 46, topDropView->width() - 100, 26);
    // Covers the whole drop zone and is raised above the picture and labels, so a drag over any of
    // them reaches the one view registered for drops.
    destinationView->setGeometry(0, 0, topDropView->width(), topDropView->height());
    destinationView->raise();
    detailScrollView->setGeometry(left, top, w - left, h - top - bottom);
    detailOutlineView->setGeometry(detailScrollView->rect());
    noVolumeLabel->setGeometry(detailScrollView->rect().adjusted(24, 0, -24, 0));
    noVolumeLabel->raise();
    rightBottomCustomView->setGeometry(left, h - bottom, w - left, bottom);
    const int bw = 120;
    cleanBtn->setGeometry(w - left - bw - 20, 14, bw, 34);
    unmountBtn->setGeometry(cleanBtn->x() - bw - 12, 14, bw, 34);
    addBtn->setGeometry(unmountBtn->x() - bw - 12, 14, bw, 34);
    // A narrow page can make this width negative; it is held at zero.
    cleanSizeTextField->setGeometry(20, 0, std::max(0, addBtn->x() - 32), bottom);
}

// Looked up by device on each call, not stored, because a reload can move the device to another
// row. Null records are skipped.
int USBDetailViewController::currentStartIndex() const
{
    if (remountedDisk.isEmpty())
        return -1;
    for (int row = 0; row < usbCategory.size(); ++row) {
        if (usbCategory.at(row) && usbCategory.at(row)->diskId == remountedDisk)
            return row;
    }
    return -1;
}

// Reads the table source's own list, not usbCategory, because the index counts the rows on show.
// The result is null before the source exists or when the index is out of range, as with index 0
// and no disks, so callers must test it.
USBModelsRef USBDetailViewController::currentDisk() const
{
    if (!categoryTableDD)
        return nullptr;
    const QList<USBModelsRef> &disks = categoryTableDD->nFilterCategories;
    if (m_currentCategoryIndex < 0 || m_currentCategoryIndex >= disks.size())
        return nullptr;
    return disks.at(m_currentCategoryIndex);
}

// setView() comes first because it makes sure the views are loaded; initData() and the drop target
// setup both use them.
void USBDetailViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    setView();
    initData();
    destinationView->delegate = this;
    destinationView->canChooseFile = true;
    destinationView->canCHooseFolder = false;
    destinationView->registerForDraggedTypes(DropTargetBehaviour::acceptableTypes());
}

void USBDetailViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    ntfsscreens::setTopBarShown(this, false);
}

void USBDetailViewController::viewDidDisappear()
{
    // Undoes what viewDidAppear() did, so the other screens keep their top bar.
    ntfsscreens::setTopBarShown(this, true);
    ToolKitSuperViewController::viewDidDisappear();
    // Leaving the page releases the mount without a message. During a copy isWrite is set and the
    // mount is left alone, since unmounting would take the target away from under the helper.
    if (!isWrite && QFileInfo::exists(USBServices::rooted(USBServices::mountPoint())))
        unmountDisk(false);
}

// initData() is needed as well as setView(), because the notice for an empty list gets its text
// there. It also reads the volumes anew.
void USBDetailViewController::SwitchLanguage()
{
    setView();
    initData();
}

// Applies everything that depends on theme or language and may be called any number of times.
void USBDetailViewController::setView()
{
    loadViewIfNeeded();
    const QColor right = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
    ntfsscreens::setBackground(this, right);
    twopane::paintPanes(leftTopCustomView,
                        {rightTopCustomView.data(), rightBottomCustomView.data(), detailScrollView.data()},
                        categoryScrollView);
    const std::optional<FeatureInfo> feature = ntfsscreens::featureOf(this);
    twopane::showFeatureTitle(featureTextField, feature ? feature->title : QString());
    twopane::paintNavButtons(backBtn, homeBtn);
    logoImageView->setImage(Images::named(QStringLiteral("logo")));
    const MyUI buttonFont = UIInfo::nsMyUI(QStringLiteral("clean_junkfile_clean_font"));
    // The buttons wear the main actions' gradient.
    const QList<QColor> plate = UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_btnbg_gradual"));
    UIUtil::setBtnAttribute(addBtn, L(QStringLiteral("Write")), buttonFont);
    UIUtil::setBtnAttribute(unmountBtn, L(QStringLiteral("Unmount")), buttonFont);
    UIUtil::setBtnAttribute(cleanBtn, L(QStringLiteral("Delete")), buttonFont);
    UIUtil::setBtnAttribute(volumesBtn, L(QStringLiteral("Removable Volumes")),
                            UIInfo::nsMyUI(QStringLiteral("clean_rescan_font")));
    volumesBtn->setToolTip(L(QStringLiteral("Removable Volumes")));
    // The buttons have different classes, and a braced list needs a single element type, hence the
    // casts to the common base.
    for (Button *b :
         {static_cast<Button *>(addBtn), static_cast<Button *>(unmountBtn), static_cast<Button *>(cleanBtn)}) {
        GradientLayer layer =
            UIUtil::getLayer(QRectF(QPointF(0, 0), QSizeF(b->size())), plate, {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
        layer.masksToBounds = true;
        layer.cornerRadius = 15;
        b->setWantsLayer(true);
        b->setLayer(layer);
    }
    updateSelectSizeTextFieldInCategory({}, cleanSizeTextField);
    topDropView->setWantsLayer(true);
    topDropView->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("hide_topdropview_bg_color"));
    topDropView->layer()->cornerRadius = 4;
    topDropView->layer()->masksToBounds = true;
    topDropView->update();
    recoveryDropView();
}

// Resets only what the drop zone shows. The chosen file itself is in currentSelectURL, which
// finished() clears separately. The tooltip is emptied because setElidedPath() leaves the last
// path in it.
void USBDetailViewController::recoveryDropView()
{
    dropImageViews->setImage(Images::named(QStringLiteral("DropFile")));
    dropTitleLabel->setText(L(QStringLiteral("File Name")));
    UIUtil::setTextAttribute(dropTitleLabel, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filename_font")),
                             Qt::AlignLeft);
    dropPathLabel->setText(L(QStringLiteral("File Path")));
    UIUtil::setTextAttribute(dropPathLabel, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filepath_font")),
                             Qt::AlignLeft);
    dropPathLabel->setToolTip(QString());
}

// The order is fixed: the table source must hold the new records before the outline is filled,
// since the outline asks currentDisk(), which reads that source.
void USBDetailViewController::initData()
{
    usbCategory = USBServices::getNTFSInfo();
    reloadTableView();
    reloadDetailOutlineView();
    noVolumeLabel->setText(L(kNoVolume));
    UIUtil::setTextAttribute(noVolumeLabel, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filename_font")),
                             Qt::AlignCenter);
    noVolumeLabel->setVisible(usbCategory.isEmpty());
}

// Returns true when the message was shown and the calling action has to stop.
bool USBDetailViewController::sayWhenNoVolume()
{
    if (!usbCategory.isEmpty())
        return false;
    alert(kNoVolume);
    return true;
}

// The source is built on the first call and kept, owned by the page; later calls only exchange its
// records.
void USBDetailViewController::reloadTableView()
{
    if (!categoryTableDD) {
        categoryTableDD = new USBDetailCategoryDD({}, QStringLiteral("USBDetailCategoryCellView"), this, this);
        categoryTableDD->categoryClickEvent = [this](int row) {
            QPointer<USBDetailViewController> self(this);
            // The change of disk runs in a later turn of the main queue, so the page may have gone
            // by then and is checked first.
            DispatchQueue::main()->async([self, row] {
                if (!self)
                    return;
                self->m_currentCategoryIndex = row;
                self->reloadDetailOutlineView();
            });
        };
        categoryTableView->setDataSource(categoryTableDD);
    }
    // Kept aside across the reload, because the source was given this page as its protocol and can
    // write the index through it.
    const int i = m_currentCategoryIndex;
    categoryTableDD->reloadCategory(usbCategory);
    categoryTableView->reloadData();
    if (i < 0)
        return;
    // With the third row current (i = 2) and only two disks left, 2 <= 2 holds and the index falls
    // back to 0. With no disks it is 0 too, and currentDisk() then gives null.
    if (categoryTableDD->nFilterCategories.size() <= i) {
        m_currentCategoryIndex = 0;
        return;
    }
    m_currentCategoryIndex = i;
    categoryTableDD->shouldSelectRow(categoryTableView, i);
    categoryTableView->selectRow(i);
}

// The outline shows disk->files in the record's own order. rightDetailCtion() and
// watchPathAction() rely on this when they use an outline row as an index into that list; a sort
// or filter here would make them act on the wrong file.
void USBDetailViewController::reloadDetailOutlineView()
{
    if (!detailOutlineDD) {
        detailOutlineDD = new USBDetailDetailDD({}, QStringLiteral("DetailDetailCellView"), this, this);
        detailOutlineView->setDataSource(detailOutlineDD);
    }
    if (const USBModelsRef disk = currentDisk()) {
        detailOutlineDD->reloadDetails(disk->files);
        detailOutlineView->reloadData();
    } else {
        reloadDetailOutlineViewFromDetail({});
        detailOutlineDD->filterDetails(QString());
    }
}

void USBDetailViewController::reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details)
{
    // The source may not exist yet when this is called from outside, so only the view is reloaded
    // in that case.
    if (detailOutlineDD)
        detailOutlineDD->reloadDetails(details);
    detailOutlineView->reloadData();
}

void USBDetailViewController::setButtonsEnabled(bool enabled)
{
    for (QWidget *b :
         {static_cast<QWidget *>(addBtn), static_cast<QWidget *>(unmountBtn), static_cast<QWidget *>(cleanBtn)})
        b->setEnabled(enabled);
}

HelperOperations::NTFSWrite USBDetailViewController::ntfsRequest(const USBModels &disk, const QString &file, int row)
{
    // The last field is the file count less one: 4 for five files, -1 for an empty volume.
    return {disk.diskId, pathOf(disk.url), file, row, qint64(disk.files.size()) - 1};
}

// One receiver serves both the mount and the copy. It is shared, so a holder can keep it beyond
// the page's life; its weak pointer to the page is then null and a late reply does nothing.
std::shared_ptr<USBDetailViewController::Receiver> USBDetailViewController::receiver()
{
    if (!m_receiver)
        m_receiver = std::make_shared<Receiver>(this);
    return m_receiver;
}

void USBDetailViewController::addAction()
{
    if (sayWhenNoVolume())
        return;
    const USBModelsRef disk = currentDisk();
    // While one device is remounted, only that device can be written. With "disk4s1" remounted and
    // "disk5s1" selected, the write is refused until the first is unmounted.
    if (hadReset && disk && disk->diskId != remountedDisk) {
        alert(QStringLiteral("Cann't Add file to this disk"));
        return;
    }
    if (!disk) {
        alert(QStringLiteral("Please choose disk"));
        return;
    }
    if (!currentSelectURL) {
        alert(QStringLiteral("Please Add Files"));
        return;
    }
    // Everything of this write is taken now: a later click or reload changes none of it.
    m_pendingDisk = disk->diskId;
    m_pendingRequest = ntfsRequest(*disk, pathOf(*currentSelectURL), m_currentCategoryIndex);
    // Stays off until finished() runs or the mount watch gives up, so no second write can
    // overwrite the pending request.
    setButtonsEnabled(false);
    // The device is already remounted, so the mount and its watch are skipped. isWrite is set
    // before the request goes out, so that leaving the page from here on does not unmount.
    if (hadReset) {
        isWrite = true;
        HelperOperations::copyToNTFS(m_pendingRequest, receiver(), kCopyIndex);
        return;
    }
    HelperOperations::remountNTFS(m_pendingRequest, receiver(), kMountIndex);
    // Reset for each write; a count left from an earlier watch would shorten this one.
    m_watchChecks = 0;
    m_watch.setInterval(g_watchIntervalMs);
    m_watch.start();
}

// The device is tested before the limit, so a mount that appears at the tenth check still counts
// as a success.
void USBDetailViewController::watchMount()
{
    ++m_watchChecks;
    // Only the helper's FUSE mount of the captured device counts, never a
    // mount that was there before or one of another device.
    if (USBServices::remountedDevice() == m_pendingDisk) {
        m_watch.stop();
        mountSeen();
        return;
    }
    if (m_watchChecks >= kWatchChecks) {
        // Stopped before the alert, so no further check can run while it is open. The chosen file
        // is kept, and "Write" can be pressed again without dropping it anew.
        m_watch.stop();
        UIUtil::dialogAlert(L(QStringLiteral("Enable Failed")), L(QStringLiteral("Please restart enable")));
        setButtonsEnabled(true);
    }
}

// Records the remount before asking for the copy. From here on files of this device can be checked
// and deleted, and a failed copy leaves the mount usable for another try.
void USBDetailViewController::mountSeen()
{
    hadReset = true;
    remountedDisk = m_pendingDisk;
    isWrite = true;
    HelperOperations::copyToNTFS(m_pendingRequest, receiver(), kCopyIndex);
}

// Runs for success and failure alike and brings the page back to rest: buttons on, no write
// running, no file chosen. hadReset is not touched, so the next write to the same device goes
// straight to the copy.
void USBDetailViewController::finished(bool result, const Folders &, qint64)
{
    if (result && !usbCategory.isEmpty()) {
        // The remounted device's record, wherever its row is now.
        USBServices::refreshRemounted(m_pendingDisk, usbCategory);
        reloadTableView();
        reloadDetailOutlineView();
    } else if (!result) {
        alert(QStringLiteral("Error"));
    }
    isWrite = false;
    setButtonsEnabled(true);
    recoveryDropView();
    currentSelectURL.reset();
}

// Files can be checked only on the remounted device; on another disk the click is dropped without
// a message.
void USBDetailViewController::rightDetailCtion(QObject *sender)
{
    if (sayWhenNoVolume())
        return;
    if (!hadReset) {
        alert(QStringLiteral("Cann't Select Files"));
        return;
    }
    const USBModelsRef disk = currentDisk();
    if (!disk || disk->diskId != remountedDisk)
        return;
    auto *box = qobject_cast<CheckBtn *>(sender);
    if (!box)
        return;
    // A click never writes the mixed state.
    if (box->state() == -1)
        box->setState(1);
    // The outline may no longer show this button, or may show more rows than the record has, so
    // the row is checked at both ends.
    const int row = detailOutlineView->rowForView(box);
    if (row < 0 || row >= disk->files.size())
        return;
    // The mark is stored in the shared file record, not in the cell. It survives the redraw below,
    // and cleanAction() hands these same records to removeChecked().
    disk->files.at(row)->state = box->state();
    reloadDetailOutlineView();
}

void USBDetailViewController::cleanAction()
{
    if (sayWhenNoVolume())
        return;
    if (!hadReset) {
        alert(QStringLiteral("Cann't Select File"));
        return;
    }
    if (!UIUtil::dialogOKCancel(L(QStringLiteral("Are you sure to delete files?")),
                                L(QStringLiteral("You will delete this file and cannot recover this it."))))
        return;
    // Fetched after the question is answered, so the disk that is current at that moment is the
    // one tested against remountedDisk.
    const USBModelsRef disk = currentDisk();
    if (!disk || disk->diskId != remountedDisk)
        return;
    // The record is refreshed and both lists are redrawn whatever the outcome, since some files
    // may be gone while others were kept.
    const USBServices::Removal done = USBServices::removeChecked(disk->files);
    if (!usbCategory.isEmpty())
        USBServices::refreshRemounted(remountedDisk, usbCategory);
    reloadTableView();
    reloadDetailOutlineView();
    // The number goes in after the translation, because the lookup needs the text with its %1
    // still in place. With two changed items the message starts with "2 item(s)".
    if (done.changed > 0)
        UIUtil::dialogAlert(
            L(QStringLiteral("%1 item(s) changed since the scan and were not deleted.")).arg(done.changed), QString());
}

// The mount point is tested when the queued block runs, not at the click. When it does not exist,
// nothing happens.
void USBDetailViewController::umountAction()
{
    if (sayWhenNoVolume())
        return;
    QPointer<USBDetailViewController> self(this);
    DispatchQueue::main()->async([self] {
        if (self && QFileInfo::exists(USBServices::rooted(USBServices::mountPoint())))
            self->unmountDisk(true);
    });
}

// The device is taken from the live mount, not from remountedDisk. An empty name means nothing is
// remounted, and the call ends without a message.
void USBDetailViewController::unmountDisk(bool isShowAlert)
{
    const QString device = USBServices::remountedDevice();
    if (device.isEmpty())
        return;
    QPointer<USBDetailViewController> self(this);
    // Reported only once the disk service has answered, and only when it unmounted.
    USBServices::unmount(
        QStringLiteral("/dev/") + device, USBServices::mountPoint(), [self, isShowAlert](bool unmounted) {
            // The answer can arrive after the page has closed, as when viewDidDisappear() asked
            // for the unmount. After a refusal the state stays as it was, because the device is
            // still mounted.
            if (!self || !unmounted)
                return;
            self->remountedDisk.clear();
            self->hadReset = false;
            if (isShowAlert)
                alert(QStringLiteral("Unmount finished! Please re-mount the disk on 'disk utility' tool."));
        });
}

// Needs no remount, since it only shows the file in the file manager. The sender is cast to
// QWidget because the row lookup needs nothing more specific.
void USBDetailViewController::watchPathAction(QObject *sender)
{
    const USBModelsRef disk = currentDisk();
    auto *button = qobject_cast<QWidget *>(sender);
    if (!disk || !button)
        return;
    const int row = detailOutlineView->rowForView(button);
    if (row < 0 || row >= disk->files.size())
        return;
    if (!Workspace::selectFile(pathOf(disk->files.at(row)->url)))
        ntfsscreens::alertWithIcon(QStringLiteral("Open File Failed"));
}

// Each accepted file replaces the one before, so the last one wins: dropping a.txt, a folder and
// b.txt shows one alert and leaves b.txt chosen.
void USBDetailViewController::processURL(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        // QFileInfo::isFile() looks through a link at its target, so a link to a regular file
        // would pass without the separate isSymLink() test.
        const QFileInfo item(pathOf(url));
        // Only a regular file is written; a folder, a link or a device is refused.
        if (item.exists() && (!item.isFile() || item.isSymLink())) {
            alert(QStringLiteral("Cann't choose this file!"));
            continue;
        }
        dropTitleLabel->setText(item.fileName());
        UIUtil::setTextAttribute(dropTitleLabel, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filename_font")),
                                 Qt::AlignLeft);
        dropImageViews->setImage(Images::named(QStringLiteral("DropFile")));
        dropPathLabel->setText(item.absoluteFilePath());
        UIUtil::setTextAttribute(dropPathLabel, UIInfo::nsMyUI(QStringLiteral("hide_topdropview_filepath_font")),
                                 Qt::AlignLeft);
        // Done after the style is applied, because the cut is measured with the label's font. It
        // replaces the full text set above.
        setElidedPath(dropPathLabel, item.absoluteFilePath());
        currentSelectURL = url;
    }
}

void USBDetailViewController::backAction()
{
    showScreenIfAny(statusEnum::overview, TabViewController::Transition::SlideRight);
}

// The window is made once and then shown again. It becomes the page's child and goes away with it;
// if it is destroyed earlier, the weak pointer turns null and the next click makes a new one.
void USBDetailViewController::volumesAction()
{
    if (!m_volumes) {
        ToolKitWindowProtocol *window = toolkitWindow();
        // Falls back to "pro" when there is no tool window or it has no model, which gives the
        // scene name "proToolKitModel".
        const QString variant = window && window->modelInfo() ? window->modelInfo()->version : QStringLiteral("pro");
        m_volumes = SceneFactory::instantiateWindowController(variant + QStringLiteral("ToolKitModel"),
                                                              QStringLiteral("USBWindowController"));
        if (!m_volumes)
            return;
        m_volumes->setParent(this);
    }
    m_volumes->showWindow();
}

void USBDetailViewController::backHomeAction()
{
    backToMainWindow(window());
}
