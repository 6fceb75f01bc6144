/*
 * Shows one item at a time: the history on the left, a preview in the middle, figures and digests
 * on the right. processURL adds an item to the process-wide history and makes it current. A new
 * item and a click on a row share categoryClickEvent, which sets m_currentCategoryIndex, replaces
 * the preview and rebuilds the right pane from that index. Folder sizes and digests are computed
 * on a background queue and return to the main queue, where guarded pointers drop a result whose
 * field has been deleted.
 */
#include "ui/viewfiles/FileManagerViewFileViewController.h"

#include "core/ByteCount.h"
#include "core/DispatchQueue.h"
#include "core/Service.h"
#include "engines/ntfs/ItemFigures.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/TableView.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/ntfs/NTFSScreens.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/viewfiles/FileManagerHistoryTableViewDD.h"
#include "ui/viewfiles/MyQLPreviewView.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>

#include <fcntl.h>
#include <sys/stat.h>

using ntfsscreens::L;

namespace {

QString dateText(const QDateTime &date)
{
    return (date.isValid() ? date : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The item's name as text; bytes that are not UTF-8 show as U+FFFD.
QString shownName(const QUrl &url)
{
    const QByteArray bytes = Service::encodeFileName(Service::localFilePath(url));
    return QString::fromUtf8(bytes.mid(bytes.lastIndexOf('/') + 1));
}

QLabel *makeField(QWidget *parent, const QRect &frame, const QString &text, const QString &style)
{
    auto *field = new QLabel(parent);
    field->setGeometry(frame);
    field->setText(text);
    field->setAttribute(Qt::WA_TranslucentBackground);
    UIUtil::setTextAttribute(field, UIInfo::nsMyUI(style), Qt::AlignLeft | Qt::AlignVCenter);
    // A child added to a parent that is already visible stays hidden until it is shown itself, and
    // the right pane is rebuilt while on screen.
    field->show();
    return field;
}

// A text too long for its field keeps its start and its end in sight, cut
// in the middle; the tool tip holds it whole.
void fitInto(QLabel *field)
{
    // The whole text is read before it is cut, since the label holds only the shortened form
    // afterwards. The cut is measured with the field's present font and width, so callers set
    // frame and style first.
    const QString whole = field->text();
    field->setToolTip(whole);
    field->setText(field->fontMetrics().elidedText(whole, Qt::ElideMiddle, field->contentsRect().width()));
}

// A digest value: selectable so it can be copied, wrapped anywhere (hexadecimal has no spaces).
class DigestField : public QPlainTextEdit
{
public:
    explicit DigestField(QWidget *parent) : QPlainTextEdit(parent)
    {
        // Read-only still allows selecting and copying with the mouse.
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAnywhere);
        // With both scroll bars off, the field must be high enough for the whole wrapped value;
        // reloadRightInfoView picks that height.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Focus comes by click only, so the Tab key passes the digests by.
        setFocusPolicy(Qt::ClickFocus);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("background: transparent;"));
        // Without the document's own margin the digits start at the field's left edge, in line
        // with the title label above.
        document()->setDocumentMargin(0);
    }
    void setValue(const QString &text)
    {
        const MyUI style = UIInfo::nsMyUI(QStringLiteral("filemanager_view_filedesc_font"));
        setFont(UIUtil::fontOf(style));
        QPalette p = palette();
        p.setColor(QPalette::Text, UIInfo::nsColor(QStringLiteral("filemanager_view_filedesc_font")));
        setPalette(p);
        setPlainText(text);
    }
};

} // namespace

QList<QUrl> &FileManagerViewFileViewController::historyURL()
{
    // One list for every page of this class, living as long as the process, so the history
    // survives a page being closed and built again. Callers get a reference and change the list
    // itself.
    static QList<QUrl> history;
    return history;
}

FileManagerViewFileViewController::FileManagerViewFileViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("FileManagerViewFileViewController"));
}

FileManagerViewFileViewController::~FileManagerViewFileViewController() = default;

void FileManagerViewFileViewController::buildViews()
{
    leftCustomView = namedviews::makePanel(this, "leftCustomView");
    leftTopCustomView = namedviews::makePanel(leftCustomView, "leftTopCustomView");
    middleCustomView = namedviews::makePanel(this, "middleCustomView");
    rightCustomView = namedviews::makePanel(this, "rightCustomView");
    rightTopCustomView = namedviews::makePanel(rightCustomView, "rightTopCustomView");
    rightDetailCustomView = namedviews::makePanel(rightCustomView, "rightDetailCustomView");
    makeNavButtons(
        leftTopCustomView, backBtn, homeBtn, [this] { backAction(); }, [this] { backHomeAction(); });
    featureTextField = namedviews::makeLabel(leftTopCustomView, "featureTextField");
    subFeaturetextField = namedviews::makeLabel(leftTopCustomView, "subFeaturetextField");
    logoImageView = namedviews::make<ImageView>(rightTopCustomView, "logoImageView");
    fileNameTextField = namedviews::makeLabel(rightTopCustomView, "fileNameTextField");
    leftBottomScrollView = namedviews::makePanel(leftCustomView, "leftBottomScrollView");
    historyCategoryTableView = namedviews::make<TableView>(leftBottomScrollView, "historyCategoryTableView");
    // This name must equal the cell name reloadHistoryTableView gives its data source, which asks
    // the table for cells by it.
    historyCategoryTableView->registerCellView(QStringLiteral("FileManagerViewFileCategoryCellView"),
                                               [] { return new FileManagerViewFileCategoryCellView; });
    ToolKitSuperViewController::setTableView(historyCategoryTableView, leftBottomScrollView);
    dropImageViews = namedviews::make<ImageView>(middleCustomView, "dropImageViews");
    dropLabel = namedviews::makeLabel(middleCustomView, "dropLabel");
    dropLabel->setWordWrap(true);
    destinationView = namedviews::make<DestinationView>(middleCustomView, "destinationView");
}

void FileManagerViewFileViewController::layoutViews(int w, int h)
{
    const int left = 220;
    const int right = 300;
    leftCustomView->setGeometry(0, 0, left, h);
    leftTopCustomView->setGeometry(0, 0, left, 120);
    placeNavButtons(backBtn, homeBtn);
    featureTextField->setGeometry(16, 52, left - 24, 30);
    subFeaturetextField->setGeometry(16, 84, left - 24, 30);
    leftBottomScrollView->setGeometry(0, 120, left, h - 120);
    historyCategoryTableView->setGeometry(leftBottomScrollView->rect());
    // The side panes have fixed widths and the middle takes the rest: a page 1000 wide leaves 1000
    // - 220 - 300 = 480.
    middleCustomView->setGeometry(left, 0, w - left - right, h);
    const int mw = middleCustomView->width();
    // Picture and text are centred as a group: in a middle pane 480 by 600 the picture starts at x
    // 180 and spans y 190 to 310, and the text begins at 320.
    dropImageViews->setGeometry((mw - 120) / 2, h / 2 - 110, 120, 120);
    dropLabel->setGeometry(30, h / 2 + 20, mw - 60, 50);
    destinationView->setGeometry(0, 0, mw, h);
    // The drop area covers the whole middle pane and has to stay above picture, text and preview
    // to receive what is dragged there.
    destinationView->raise();
    // There is no preview until an item has been chosen, and none after removePreviews.
    if (pView)
        pView->setGeometry(middleCustomView->rect());
    rightCustomView->setGeometry(w - right, 0, right, h);
    rightTopCustomView->setGeometry(0, 0, right, 60);
    logoImageView->setGeometry(right - 52, 10, 40, 40);
    // The name runs from x 30 to 240 and the logo begins at 248, so a long name cannot run under
    // it once fitInto has cut it to this width.
    fileNameTextField->setGeometry(30, 16, right - 90, 28);
    rightDetailCustomView->setGeometry(0, 60, right, h - 60);
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, w, 8);
}

void FileManagerViewFileViewController::setView()
{
    // Everything below touches panels made in buildViews, so the view must be loaded first. The
    // method runs again on each appearance and language switch, and therefore only sets properties
    // and creates no widgets.
    loadViewIfNeeded();
    const QColor right = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
    ntfsscreens::setBackground(this, right);
    ntfsscreens::setBackground(rightTopCustomView, right);
    ntfsscreens::setBackground(leftTopCustomView,
                               UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color")));
    ntfsscreens::setBackground(leftCustomView,
                               UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color")));
    ntfsscreens::setBackground(middleCustomView, right);
    ntfsscreens::setBackground(rightCustomView, right);
    leftBottomScrollView->setWantsLayer(true);
    leftBottomScrollView->setLayer(UIUtil::getLayer(
        QRectF(), UIInfo::nsGradualColor(QStringLiteral("detail_junkfile_detail_left_table_gradual"))));
    const std::optional<FeatureInfo> feature = ntfsscreens::featureOf(this);
    twopane::showFeatureTitle(featureTextField, feature ? feature->title : QString());
    subFeaturetextField->setText(L(QStringLiteral("View Files")));
    UIUtil::setTextAttribute(subFeaturetextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_font")),
                             Qt::AlignLeft);
    logoImageView->setImage(Images::named(QStringLiteral("logo")));
    twopane::paintNavButtons(backBtn, homeBtn);
    // The invitation to drop a file is there only while the history is empty; processURL hides it
    // as soon as the first item arrives.
    const bool empty = historyURL().isEmpty();
    dropImageViews->setVisible(empty);
    dropLabel->setVisible(empty);
    if (empty) {
        dropImageViews->setImage(Images::named(QStringLiteral("DropAddFile")));
        dropLabel->setText(L(QStringLiteral("Drag the file to here and view the information.")));
        UIUtil::setTextAttribute(dropLabel, UIInfo::nsMyUI(QStringLiteral("filemanager_view_dropDesc_font")),
                                 Qt::AlignHCenter);
    }
}

void FileManagerViewFileViewController::processURL(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    // Only the first of several URLs is used; the others are not added to the history.
    const QUrl url = urls.first();
    addPathToHistoryList(url);
    // The row is looked up, not assumed to be the last, because an item already listed keeps its
    // place: with A, B, C in the history, giving B again selects row 1. This must come before the
    // table is reloaded, which selects the row of the current index.
    categoryClickEvent(int(historyURL().indexOf(url)));
    reloadHistoryTableView();
    dropImageViews->hide();
    dropLabel->hide();
}

void FileManagerViewFileViewController::addPathToHistoryList(const QUrl &urls)
{
    // Each URL is listed once, in the order of its first arrival.
    if (!historyURL().contains(urls))
        historyURL().append(urls);
}

void FileManagerViewFileViewController::categoryClickEvent(int clickRow)
{
    if (clickRow < 0 || clickRow >= historyURL().size())
        return;
    // Set before the panes are rebuilt, since reloadRightInfoView, getInfo and getAddInfo all read
    // the item through this index. A row outside the history has already returned, leaving index
    // and panes as they were.
    m_currentCategoryIndex = clickRow;
    setConectView(historyURL().at(clickRow));
    reloadRightInfoView();
}

void FileManagerViewFileViewController::reloadHistoryTableView()
{
    // The data source is made once, on the first call, and belongs to this page; later calls only
    // hand it the new list.
    if (!historyDD) {
        historyDD =
            new FileManagerHistoryTableViewDD({}, QStringLiteral("FileManagerViewFileCategoryCellView"), this, this);
        // The table is reloaded after the index has changed so that the bar moves from the old
        // row's cell to the new one, and the row is then selected afresh.
        historyDD->clickEvent = [this](int row) {
            categoryClickEvent(row);
            historyCategoryTableView->reloadData();
            historyCategoryTableView->selectRow(row);
        };
        historyCategoryTableView->setDataSource(historyDD);
    }
    // Taken before both reloads and put back after them, so the selected row stays the chosen one
    // even if a reload moves the index through the protocol.
    const int current = m_currentCategoryIndex;
    historyDD->reloadData(historyURL());
    historyCategoryTableView->reloadData();
    if (historyURL().isEmpty())
        return;
    m_currentCategoryIndex = current;
    historyCategoryTableView->selectRow(current);
}

void FileManagerViewFileViewController::removePreviews()
{
    // The search returns a list of its own, so taking children away from the pane inside the loop
    // does not disturb it.
    for (MyQLPreviewView *preview : middleCustomView->findChildren<MyQLPreviewView *>(Qt::FindDirectChildrenOnly)) {
        preview->hide();
        preview->deleteLater();
        // Deletion waits for the event loop, so the preview is detached at once; otherwise the
        // next search of the pane would still find it.
        preview->setParent(nullptr);
    }
    // Cleared so that layoutViews does not place a preview that is about to be deleted.
    pView = nullptr;
}

void FileManagerViewFileViewController::setConectView(const QUrl &path)
{
    // The old preview goes first, so the pane holds one at most.
    removePreviews();
    pView = new MyQLPreviewView(middleCustomView->rect(), MyQLPreviewView::Style::normal, middleCustomView);
    // A new child is placed on top of its siblings; lowering it keeps the drop area above it.
    pView->lower();
    JPQuickLookItem item;
    item.previewItemURL = path;
    item.previewItemTitle = shownName(path);
    // The item has to be set before refreshPreviewItem is called for it.
    pView->previewItem = item;
    pView->show();
    pView->refreshPreviewItem();
}

void FileManagerViewFileViewController::reloadRightInfoView()
{
    const QList<QUrl> &history = historyURL();
    // value() gives an empty URL for an index outside the list, where at() would be out of bounds.
    fileNameTextField->setText(history.isEmpty() ? L(QStringLiteral("None"))
                                                 : shownName(history.value(m_currentCategoryIndex)));
    UIUtil::setTextAttribute(fileNameTextField, UIInfo::nsMyUI(QStringLiteral("filemanager_view_filename_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    fitInto(fileNameTextField);
    // With an empty history the heading reads "None" and no rows are built.
    if (history.isEmpty())
        return;
    // Old rows are detached as well as queued for deletion, so they do not lie under the new ones.
    // Background work still running for them finds its guarded pointer null once they are deleted.
    for (QWidget *child : rightDetailCustomView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
        child->setParent(nullptr);
    }
    // Read from the panel as it is now, so the rows fit only the layout in force when they are
    // built.
    const int W = rightDetailCustomView->width();
    for (int i = 0; i < baseInfo.size(); ++i) {
        // Each entry takes 56: for i = 2 the offset is 112, the title starts at 129 and the value
        // spans 155 to 175.
        const int d = 56 * i;
        makeField(rightDetailCustomView, QRect(30, d + 17, 150, 20), L(baseInfo.at(i)) + QStringLiteral(" :"),
                  QStringLiteral("filemanager_view_filename_font"));
        QLabel *value = makeField(rightDetailCustomView, QRect(30, d + 43, W - 50, 20), QString(),
                                  QStringLiteral("filemanager_view_filedesc_font"));
        // The label is passed along as well because a folder's size is not ready on return;
        // getInfo then answers "Calculating" and writes the total into this label later.
        value->setText(getInfo(baseInfo.at(i), value));
        UIUtil::setTextAttribute(value, UIInfo::nsMyUI(QStringLiteral("filemanager_view_filedesc_font")),
                                 Qt::AlignLeft | Qt::AlignVCenter);
        // Cut only after the style is set, because the cut depends on the font.
        if (baseInfo.at(i) == QLatin1String("Path"))
            fitInto(value);
    }
    auto *line = namedviews::makePanel(rightDetailCustomView, "separator");
    line->setWantsLayer(true);
    line->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("filemanager_view_line_color"));
    // Four entries put the line at 56 * 4 + 24 = 248, below the last value, which ends at 168 + 63
    // = 231.
    line->setGeometry(0, 56 * int(baseInfo.size()) + 24, W, 1);
    line->show();
    const int m = int(addInfo.size());
    const int base = line->y();
    for (int j = 0; j < m; ++j) {
        // Below the separator, each digest with room for 128 digits.
        const int top = base + 14 + j * 104;
        makeField(rightDetailCustomView, QRect(30, top, 150, 20), addInfo.at(j) + QStringLiteral(" :"),
                  QStringLiteral("filemanager_view_filename_font"));
        auto *value = new DigestField(rightDetailCustomView);
        value->setObjectName(QStringLiteral("digest:") + addInfo.at(j));
        // The title starts at top, the value 24 lower and 74 high, so a block ends at top + 98 and
        // leaves 6 before the next. With the line at 248 the first block starts at 262 and the
        // second at 366.
        value->setGeometry(30, top + 24, W - 50, 74);
        value->show();
        getAddInfo(addInfo.at(j), value);
    }
}

// Returns the text for one entry of the current item, or "None" when the path is empty, the item
// cannot be read or the title is not one it knows. It reads the item afresh on each call, so
// entries of one page can differ if the file changes in between.
QString FileManagerViewFileViewController::getInfo(const QString &title, QLabel *textView)
{
    const QUrl u = historyURL().value(m_currentCategoryIndex);
    // By the name's bytes: QFileInfo on a name that is not UTF-8 finds nothing.
    const QString path = Service::localFilePath(u);
    const QByteArray bytes = Service::encodeFileName(path);
    struct statx item {};
    const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    if (path.isEmpty() || ::statx(AT_FDCWD, bytes.constData(), AT_SYMLINK_NOFOLLOW, mask, &item) != 0)
        return QStringLiteral("None");
    // A link shows what it leads to, when it leads anywhere.
    if (S_ISLNK(item.stx_mode)) {
        struct statx target {};
        // Flags of 0 follow the link. If that fails, item still holds the link's own size and
        // dates, so a dangling link does not end as "None".
        if (::statx(AT_FDCWD, bytes.constData(), 0, mask, &target) == 0)
            item = target;
    }
    if (title == QLatin1String("Path")) {
        return QString::fromUtf8(bytes);
    }
    if (title == QLatin1String("Size")) {
        if (S_ISDIR(item.stx_mode)) {
            // The label may be deleted by a rebuild before the sum is done; the guarded pointer is
            // then null and the total is dropped.
            QPointer<QLabel> field(textView);
            // Adding up a folder can take long, so it runs off the main queue. Only the path goes
            // with it, and the label is touched again on the main queue alone, as widgets require.
            DispatchQueue::global()->async([field, path] {
                const qint64 total = ItemFigures::folderSize(path);
                DispatchQueue::main()->async([field, total] {
                    if (!field)
                        return;
                    field->setText(ByteCount::string(total));
                    UIUtil::setTextAttribute(field, UIInfo::nsMyUI(QStringLiteral("filemanager_view_filedesc_font")),
                                             Qt::AlignLeft | Qt::AlignVCenter);
                });
            });
            return QStringLiteral("Calculating");
        }
        const QString size = ByteCount::string(qint64(item.stx_size));
        textView->setToolTip(size);
        return size;
    }
    if (title == QLatin1String("Create") || title == QLatin1String("Last Modified")) {
        const bool birth = title == QLatin1String("Create");
        const statx_timestamp stamp = birth ? item.stx_btime : item.stx_mtime;
        const bool known = !birth || (item.stx_mask & STATX_BTIME);
        // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5000 + 250 =
        // 5250. Anything finer than a millisecond is cut off.
        const QDateTime when =
            known ? QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000) : QDateTime();
        const QString date = dateText(when);
        textView->setToolTip(date);
        return date;
    }
    return QStringLiteral("None");
}

void FileManagerViewFileViewController::getAddInfo(const QString &title, QPlainTextEdit *textView)
{
    // The cast is unchecked, so the caller must pass a DigestField; reloadRightInfoView creates
    // one for each title.
    auto *field = static_cast<DigestField *>(textView);
    field->setValue(QStringLiteral("Calculating"));
    ItemFigures::Digest kind;
    if (title == QLatin1String("MD5"))
        kind = ItemFigures::Digest::MD5;
    else if (title == QLatin1String("SHA 512"))
        kind = ItemFigures::Digest::SHA512;
    else
        return;
    // The path is settled here, on the main queue, so choosing another item during the computation
    // does not change which file is read.
    const QString path = Service::localFilePath(historyURL().value(m_currentCategoryIndex));
    QPointer<QPlainTextEdit> target(textView);
    // Never cancelled: a result for a page rebuilt since lands in a field no longer shown.
    DispatchQueue::global()->async([target, path, kind] {
        const QString digest = ItemFigures::digest(path, kind);
        // Both the null check and the write happen on the main queue, where widgets are deleted,
        // so the field cannot vanish between the two.
        DispatchQueue::main()->async([target, digest] {
            if (target)
                static_cast<DigestField *>(target.data())->setValue(digest);
        });
    });
}

void FileManagerViewFileViewController::backAction()
{
    showScreenIfAny(statusEnum::overview, TabViewController::Transition::SlideRight);
}

void FileManagerViewFileViewController::backHomeAction()
{
    backToMainWindow(window());
}

void FileManagerViewFileViewController::SwitchLanguage()
{
    // setView renews the fixed texts, but the entry titles are written when the rows are built, so
    // the right pane is rebuilt too. That starts the folder size and the digests again.
    setView();
    reloadRightInfoView();
}

void FileManagerViewFileViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
    // The rebuild is queued and runs after the present call has returned; by then the page may be
    // gone, hence the guarded pointer.
    QPointer<FileManagerViewFileViewController> self(this);
    DispatchQueue::main()->async([self] {
        if (self)
            self->reloadRightInfoView();
    });
}

void FileManagerViewFileViewController::updateView()
{
    ToolKitBottomViewTabViewController *tabs = tabController();
    const std::optional<FeatureInfo> feature = ntfsscreens::featureOf(this);
    if (!tabs || !feature)
        return;
    // Pages are kept under the feature's title followed by the status value. The key is checked
    // first because the overview need not have been opened yet, and there is then nothing to
    // update.
    const QString key = feature->title + rawValue(statusEnum::overview);
    if (!ViewDictionary().contains(key))
        return;
    if (auto *overview = dynamic_cast<DarkBottomProtocol *>(tabs->childViewController(ViewDictionary().value(key))))
        if (overview->respondsToUpdateView())
            overview->updateView();
}

void FileManagerViewFileViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    // Comes before the lines on destinationView, since setView makes sure the views have been
    // built.
    setView();
    windowDelegate = toolkitWindow();
    destinationView->delegate = this;
    destinationView->canChooseFile = true;
    // Its "+" opens a chooser, as the shredder's does: not every user can drag.
    destinationView->canOpenPanel = true;
    destinationView->registerForDraggedTypes(DropTargetBehaviour::acceptableTypes());
}

void FileManagerViewFileViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    // Hidden while this page is shown; viewDidDisappear brings it back, so the two calls must stay
    // a pair.
    ntfsscreens::setTopBarShown(this, false);
    if (historyURL().isEmpty())
        return;
    // Every time the page is shown the oldest item is current again.
    m_currentCategoryIndex = 0;
    // The index is set to 0 before this call, which selects the row it names. The preview has to
    // be made anew as well, because viewDidDisappear removed it.
    reloadHistoryTableView();
    setConectView(historyURL().at(0));
    reloadRightInfoView();
}

void FileManagerViewFileViewController::viewDidDisappear()
{
    // Only the preview is dropped; the history stays, and viewDidAppear builds a new preview from
    // it.
    removePreviews();
    ntfsscreens::setTopBarShown(this, true);
    ToolKitSuperViewController::viewDidDisappear();
}
