/*
 * Runs a maintenance pane: it lists the records of the category at `currentTabSelectIndex`, lets
 * the user check them, and deletes or switches them. Steps read the delegate's feature as a copy,
 * so a changed list must go back through `setFeatureInfo`, while edits to a record show at once
 * because the copies share it. Box clicks go through `Modules::updateState` and then `reloadData`.
 * `send` passes deletes and moves to the helper, and a `Request` brings the reply to
 * `deleteFinished`, `moveFinished` or `requestFailed`, after which `forget` drops it. Autostart
 * entries are switched directly, without a request.
 */
#include "ui/maintenance/MaintenanceCommonViewController.h"

#include "core/ByteCount.h"
#include "core/DispatchQueue.h"
#include "core/Modules.h"
#include "core/Service.h"
#include "engines/maintenance/AutostartSwitch.h"
#include "engines/operations/HelperOperations.h"
#include "privileged/HelperFailure.h"
#include "core/SwitchLanguageService.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/SortMenu.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/VerticalScroller.h"
#include "ui/kit/View.h"
#include "ui/maintenance/MaintenanceDetailDetailDD.h"
#include "ui/maintenance/MaintenanceRootViewController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

#include <algorithm>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

// Gives the text under which an item is sent to the helper. Replies are keyed in the same form,
// and `urlOfKey` turns such a key back into a URL.
QString keyOf(const QUrl &url)
{
    return HelperOperations::key(Service::localFilePath(url));
}

// Why a switch stayed where it was, in the words of a switch.
QString switchFailureText(HelperFailure failure)
{
    switch (failure) {
    case HelperFailure::NotAuthorized:
        return QStringLiteral("The item was not switched: you are not authorized to change it.");
    case HelperFailure::NotInstalled:
        return QStringLiteral("The item was not switched: the helper tool is not installed (its installation was "
                              "refused or failed).");
    case HelperFailure::NotAnswering:
        return QStringLiteral("The item was not switched: the helper tool is not answering.");
    // Has no wording of its own and falls through to the general sentence below the switch.
    case HelperFailure::NotRemoved: break;
    }
    return QStringLiteral("The item could not be switched.");
}

void tellSwitchFailed(HelperFailure failure)
{
    UIUtil::dialogAlert(L(QStringLiteral("Not everything was switched")), L(switchFailureText(failure)));
}

QUrl urlOfKey(const QString &key)
{
    return key.startsWith(QLatin1String("file://")) ? QUrl(key) : QUrl::fromLocalFile(key);
}

} // namespace

// The receiver of one request: its replies reach the pane that sent it on
// the main queue, and only that request's records are edited, whatever
// other request (of this pane or of another tool) shares its module index.
class MaintenanceCommonViewController::Request final : public DeleteFilesProgressProtocol
{
public:
    Request(MaintenanceCommonViewController *pane, bool isDelete) : m_pane(pane), m_isDelete(isDelete) {}

    void installFailWithError(const QString &error, qint64) override
    {
        // The values are copied into the block because it runs later, when the helper's arguments
        // may be gone. `self` is a bare pointer that serves just for comparison in `forget`, so it
        // is not dereferenced here.
        DispatchQueue::main()->async([pane = m_pane, isDelete = m_isDelete, self = this, error] {
            if (!pane)
                return;
            pane->requestFailed(isDelete, error);
            pane->forget(self);
        });
    }
    // Progress is dropped: the pane changes its lists on the final result or on a failure.
    void processedWithUrl(const QString &, qint64, qint64) override {}
    void finishedWithResult(bool result, const Folders &folders, qint64) override
    {
        DispatchQueue::main()->async([pane = m_pane, isDelete = m_isDelete, self = this, result, folders] {
            // The pane may have been closed while the helper worked; the guarded pointer is then
            // null and the reply is discarded.
            if (!pane)
                return;
            if (isDelete)
                pane->deleteFinished(result, folders);
            else
                pane->moveFinished(result, folders);
            pane->forget(self);
        });
    }

private:
    // Clears itself when the pane is destroyed, so a late reply does not reach a deleted widget.
    QPointer<MaintenanceCommonViewController> m_pane;
    const bool m_isDelete;
};

MaintenanceCommonViewController::MaintenanceCommonViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("MaintenanceCommonViewController"));
}

MaintenanceCommonViewController::~MaintenanceCommonViewController() = default;

void MaintenanceCommonViewController::loadView()
{
    tableScrollView = cleanscreens::makePanel(this, "tableScrollView");
    tableView = namedviews::make<OutlineView>(tableScrollView, "tableView");
    tableView->setAutoFillBackground(false);
    tableView->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of the new bar and deletes the one it had.
    tableView->setVerticalScrollBar(new VerticalScroller(tableView));
    // Registered under the same name that `reloadData` gives the list source, so the rows can be
    // made when the list first loads.
    tableView->registerCellView(MaintenanceDetailDetailDD::kCellName, [] { return new MaintenceCommonTableCellView; });
    titleTextField = cleanscreens::makeLabel(this, "titleTextField");
    descTextField = cleanscreens::makeLabel(this, "descTextField");
    descTextField->setWordWrap(true);
    relayoutOnResize(this, [this] { layoutViews(); });
}

void MaintenanceCommonViewController::layoutViews()
{
    const int w = width();
    const int h = height();
    titleTextField->setGeometry(24, 6, qMax(0, w - 48), 26);
    descTextField->setGeometry(24, 32, qMax(0, w - 48), 36);
    // The title takes 6 to 32 and the description 32 to 68, so the panel starts at 72. At a height
    // of 400 it is 328 high, and below 72 it shrinks to zero. The list is placed in the panel's
    // own coordinates, hence its 0, 0.
    tableScrollView->setGeometry(0, 72, w, qMax(0, h - 72));
    tableView->setGeometry(0, 0, w, qMax(0, h - 72));
}

std::optional<FeatureInfo> MaintenanceCommonViewController::feature() const
{
    // Returns a copy, or nothing when no delegate is set. A result with a value therefore also
    // proves that `delegate` is not null, which `deleteFinished` relies on.
    return delegate ? delegate->featureInfo() : std::nullopt;
}

MaintenanceRootViewController *MaintenanceCommonViewController::workspace() const
{
    ViewController *switcher = parentViewController();
    // The workspace is two levels up: this pane's parent is the switcher, and the switcher's
    // parent is the workspace. Null if either level is absent or of another class, so callers test
    // it.
    return switcher ? qobject_cast<MaintenanceRootViewController *>(switcher->parentViewController()) : nullptr;
}

QList<int> MaintenanceCommonViewController::listCategoryPositions(const QList<CategoryInfo> &categories)
{
    QList<int> positions;
    // Returns positions in the full list, not finders: with kinds Clean, other, Clean the result
    // is 0 and 2.
    for (int i = 0; i < categories.size(); ++i)
        if (categories.at(i).type == CategoryKind::Clean)
            positions.append(i);
    return positions;
}

void MaintenanceCommonViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    // A delegate set beforehand is kept. This must come before `setView` and `reloadData`, which
    // both read the feature through it.
    if (!delegate)
        delegate = toolkitWindow();
    setView();
    reloadData();
}

void MaintenanceCommonViewController::setView()
{
    loadViewIfNeeded();
    // The pane lies on the workspace's right side and wears its colour.
    cleanscreens::setBackground(this, UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color")));
    // The layer must be asked for before its colour is set, since `layer()` can be null for a view
    // without one.
    tableScrollView->setWantsLayer(true);
    tableScrollView->layer()->backgroundColor =
        UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
    // The colour was written straight into the layer, so the repaint is requested here.
    tableScrollView->update();
    const std::optional<FeatureInfo> f = feature();
    // Keeps `at` below in range: with 3 categories the tabs 0 to 2 pass, while -1 and 3 do not.
    const bool has = f && currentTabSelectIndex >= 0 && currentTabSelectIndex < f->categoryInfo.size();
    descTextField->setText(L(has ? f->categoryInfo.at(currentTabSelectIndex).description : QString()));
    titleTextField->setText(L(has ? f->categoryInfo.at(currentTabSelectIndex).title : QString()));
    UIUtil::setTextAttribute(titleTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_name_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    UIUtil::setTextAttribute(descTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
}

void MaintenanceCommonViewController::reloadData()
{
    loadViewIfNeeded();
    // The source is made on the first load and reused, so its sort and search settings are not
    // lost with a new object. It is a child of this pane, so its callbacks, which capture `this`,
    // do not outlive it.
    if (!detailDD) {
        detailDD = new MaintenanceDetailDetailDD({}, MaintenanceDetailDetailDD::kCellName, this, this);
        tableView->setDataSource(detailDD);
        detailDD->startOrCloseAction = [this](qint64 row, int state) { startOrCloseAction(row, state); };
        detailDD->chooseBtnAction = [this](CheckBtn *box) { updateStatus(box); };
    }
    const std::optional<FeatureInfo> f = feature();
    // Without a feature the list keeps what it last showed. A tab out of range, by contrast,
    // empties it below.
    if (!f)
        return;
    detailDD->reloadDetails(currentTabSelectIndex >= 0 && currentTabSelectIndex < f->categoryInfo.size()
                                ? f->categoryInfo.at(currentTabSelectIndex).details
                                : QList<DetailInfoRef>());
    tableView->reloadData();
}

void MaintenanceCommonViewController::updateStatus(QObject *sender)
{
    auto *box = qobject_cast<CheckBtn *>(sender);
    if (!box || !delegate || !tableView || !detailDD)
        return;
    const QModelIndex index = tableView->indexForView(box);
    // The record is found through the row that holds the box, so the lookup also works in a sorted
    // or searched list.
    const DetailInfoRef record = index.isValid() ? detailDD->itemRefAt(index) : nullptr;
    if (!record)
        return;
    // A click that lands on the mixed state counts as checking everything, so -1 becomes 1 before
    // it is passed on.
    if (box->state() == -1)
        box->setState(1);
    // The rules need a path to the record. A child gives its parent's `findex` and its own; a
    // top-level record gives its own, followed by -1 if it has children and by no value if it has
    // none.
    const qint64 category = categoryFinder(currentTabSelectIndex);
    // Through the check-mark rules, so the marks above the record follow.
    if (const DetailInfoRef parent = index.parent().isValid() ? detailDD->itemRefAt(index.parent()) : nullptr)
        Modules::updateState(box->state(), *delegate, category, parent->findex, record->findex);
    else
        Modules::updateState(box->state(), *delegate, category, record->findex,
                             record->children.isEmpty() ? std::nullopt : std::optional<qint64>(-1));
    reloadData();
    // Told after the marks are stored, so that the workspace reads the new state.
    if (MaintenanceRootViewController *root = workspace())
        root->rightDetailClickAction();
}

void MaintenanceCommonViewController::leftCategoryClickAction(CheckBtn *sender, int selectRow,
                                                              ToolKitWindowProtocol *window,
                                                              std::function<void()> finish)
{
    // The window is held as a plain pointer until the queued block runs, so it must live that
    // long. The pane itself is checked in `afterBoxClick` before this function is called.
    afterBoxClick(
        sender,
        [this, selectRow, window](int state) {
            // The tab changes before the reload that follows, so the list shows the category whose
            // box was clicked. The two -1 values stand where a record and a child would be named:
            // the whole category is meant.
            currentTabSelectIndex = selectRow;
            if (window)
                Modules::updateState(state, *window, categoryFinder(selectRow), -1, -1);
        },
        std::move(finish));
}

void MaintenanceCommonViewController::rightDetailAction(CheckBtn *sender, int selectRow, ToolKitWindowProtocol *window,
                                                        std::function<void()> finish)
{
    afterBoxClick(
        sender,
        [this, selectRow, window](int state) {
            // Read when the block runs, so the count fits the list as it is then. A row out of
            // range gives a count of 0 and changes nothing, yet the reload and `finish` still
            // follow.
            const std::optional<FeatureInfo> f = feature();
            const qint64 count = f && selectRow >= 0 && selectRow < f->categoryInfo.size()
                ? f->categoryInfo.at(selectRow).details.size()
                : 0;
            // Every record, also those a search hides.
            for (qint64 i = 0; window && i < count; ++i)
                Modules::updateState(state, *window, selectRow, i, std::nullopt);
        },
        std::move(finish));
}

void MaintenanceCommonViewController::afterBoxClick(CheckBtn *sender, std::function<void(int state)> mark,
                                                    std::function<void()> finish)
{
    // The block runs on a later turn of the main queue, by which time the pane or the box may be
    // deleted. In that case nothing is marked and `finish` is not called.
    QPointer<MaintenanceCommonViewController> self(this);
    QPointer<CheckBtn> box(sender);
    DispatchQueue::main()->async([self, box, mark = std::move(mark), finish = std::move(finish)] {
        if (!self || !box)
            return;
        // The state is read here, when the block runs, and not when the click was reported. The
        // mixed state is turned into checked, as in `updateStatus`.
        if (box->state() == -1)
            box->setState(1);
        mark(box->state());
        self->reloadData();
        // Called last, so the caller sees the new marks and the reloaded list.
        if (finish)
            finish();
    });
}

qint64 MaintenanceCommonViewController::categoryFinder(int position) const
{
    const std::optional<FeatureInfo> f = feature();
    // Translates a position in the list into the category's own `finder`, the number `updateState`
    // is given. A position out of range yields 0.
    return f && position >= 0 && position < f->categoryInfo.size() ? f->categoryInfo.at(position).finder : 0;
}

void MaintenanceCommonViewController::searchKeyAction(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    if (!field)
        return;
    // The filter is set before the reload, which hands the category's details to the source again
    // and redraws the list.
    if (detailDD)
        detailDD->filterDetails(field->text());
    reloadData();
}

void MaintenanceCommonViewController::sortByAction(QObject *sender)
{
    auto *menu = qobject_cast<QComboBox *>(sender);
    if (!menu)
        return;
    // `popUpItemName` maps a shown title to its key; a title it does not hold is passed on
    // unchanged.
    const sortmenu::SortChoice choice = sortmenu::pickSortItem(
        menu, menu->currentIndex(), [this](const QString &title) { return popUpItemName.value(title, title); });
    if (choice.sorts && detailDD)
        detailDD->sortData(choice.direction, choice.key);
    reloadData();
}

std::shared_ptr<MaintenanceCommonViewController::Request> MaintenanceCommonViewController::send(const Folders &folders,
                                                                                                bool isDelete)
{
    auto request = std::make_shared<Request>(this, isDelete);
    // Kept before the helper is called, so the receiver lives until its reply has been handled,
    // even if the caller ignores the returned pointer.
    m_requests.append(request);
    if (isDelete)
        HelperOperations::remove(folders, request, 0);
    else
        HelperOperations::move(folders, request, 0);
    return request;
}

void MaintenanceCommonViewController::forget(const Request *request)
{
    // Matches by address, so other requests still under way are kept.
    m_requests.removeIf([request](const std::shared_ptr<Request> &r) { return r.get() == request; });
}

void MaintenanceCommonViewController::deleteAction()
{
    // One deletion at a time: a second would carry positions that the first is about to shift. The
    // flag is set after the user agrees and cleared by `deleteFinished` or `requestFailed`.
    if (isDelete)
        return;
    const std::optional<FeatureInfo> f = feature();
    Folders request;
    qint64 size = 0;
    if (f) {
        for (const int position : listCategoryPositions(f->categoryInfo)) {
            for (const DetailInfoRef &record : f->categoryInfo.at(position).details) {
                // Takes fully checked records; the mixed state, -1, is passed over like 0.
                if (record->state != 1)
                    continue;
                // The two numbers come back in the reply with a result code added at the end: {1,
                // 4} returns as {1, 4, code}. `deleteFinished` uses the second as a position in
                // the details, so `findex` must equal the record's place in the list.
                request.insert(keyOf(record->url), {position, record->findex});
                size += record->size;
            }
        }
    }
    // Nothing checked: nothing to ask about or to send.
    if (request.isEmpty())
        return;
    // Removal cannot be undone: always asked, with what it covers.
    const QString text = L(QStringLiteral("Are you sure to delete the selected files?")) + QLatin1Char('\n')
        + L(QStringLiteral("Items to delete: %1 (%2)")).arg(request.size()).arg(ByteCount::string(size));
    if (!UIUtil::dialogOKCancel(L(QStringLiteral("Confirmation")), text))
        return;
    isDelete = true;
    send(request, true);
}

void MaintenanceCommonViewController::startOrCloseAction(qint64 row, int)
{
    const std::optional<FeatureInfo> f = feature();
    if (!f || currentTabSelectIndex < 0 || currentTabSelectIndex >= f->categoryInfo.size())
        return;
    const QList<DetailInfoRef> &records = f->categoryInfo.at(currentTabSelectIndex).details;
    // The row counts in the category's full list, not in a searched or sorted view of it.
    if (row < 0 || row >= records.size())
        return;
    // An autostart entry is switched by the user's own override, with no
    // root and nothing moved; the helper moves only the other kinds.
    const QString path = Service::handleURLToString(records.at(row)->url);
    if (AutostartSwitch::kindOf(path) != AutostartSwitch::Kind::None) {
        // The target is the opposite of the state read now, not the state the switch passed in,
        // which is why that parameter has no name.
        switch (AutostartSwitch::setOn(path, !AutostartSwitch::isOn(path))) {
        case AutostartSwitch::Outcome::Switched: break;
        case AutostartSwitch::Outcome::Changed:
            UIUtil::dialogAlert(L(QStringLiteral("The start-up item was not switched")),
                                L(QStringLiteral("%1 changed while it was being switched and was left as it is."))
                                    .arg(AutostartSwitch::kindOf(path) == AutostartSwitch::Kind::User
                                             ? path
                                             : AutostartSwitch::overridePath(path)));
            break;
        case AutostartSwitch::Outcome::Failed:
            UIUtil::dialogAlert(L(QStringLiteral("The start-up item could not be switched")),
                                AutostartSwitch::overridePath(path));
            break;
        }
        // Redrawn after all three outcomes, so a switch that failed goes back to the entry's real
        // state.
        tableView->reloadData();
        return;
    }
    // One item, sent as a move. Its category and row travel along so that `moveFinished` can find
    // the record even after the user has changed tabs.
    send({{keyOf(records.at(row)->url), {currentTabSelectIndex, row}}}, false);
}

void MaintenanceCommonViewController::deleteFinished(bool, const Folders &folders)
{
    // Cleared first, so that another deletion can start whatever the rows below say.
    isDelete = false;
    std::optional<FeatureInfo> f = feature();
    QMap<qint64, QSet<qint64>> removed;
    qint64 total = 0;
    qint64 failed = 0;
    // Each row tells its own item's outcome: what the helper removed leaves
    // the lists even when another item stayed.
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        const QList<qint64> &row = it.value();
        // A row that is too short or has another code counts as failed and its record stays
        // listed.
        if (row.size() < 3 || row.last() != HelperProtocol::code(ErrorKind::Success)) {
            ++failed;
            continue;
        }
        const qint64 c = row.at(0);
        const qint64 i = row.at(1);
        // The lists may have changed since the request was sent, so the positions are checked
        // again before use.
        if (!f || c < 0 || c >= f->categoryInfo.size() || i < 0 || i >= f->categoryInfo.at(c).details.size())
            continue;
        total += f->categoryInfo.at(c).details.at(i)->size;
        // Collected first and removed later, so that the positions of this reply still fit while
        // its rows are read.
        removed[c].insert(i);
    }
    if (f) {
        for (auto it = removed.cbegin(); it != removed.cend(); ++it) {
            CategoryInfo &category = f->categoryInfo[it.key()];
            QList<qint64> numbers = it.value().values();
            // Highest first, because a removal shifts what comes after it. For 1 and 3, removing 3
            // leaves 1 in place; the other way round, the old 3 would have moved to 2.
            std::sort(numbers.begin(), numbers.end(), std::greater<>());
            qint64 removedSize = 0;
            for (const qint64 i : numbers) {
                removedSize += category.details.at(i)->size;
                category.details.removeAt(i);
            }
            int on = 0;
            int off = 0;
            for (qsizetype p = 0; p < category.details.size(); ++p) {
                // Renumbered so that `findex` is again the position in the list, which the next
                // deletion and the check marks depend on.
                category.details[p]->findex = p;
                if (category.details[p]->state == 1)
                    ++on;
                else if (category.details[p]->state == 0)
                    ++off;
            }
            const qsizetype count = category.details.size();
            // With 3 records left, 2 on and 1 off give -1, 3 on give 1 and 3 off give 0. A child
            // in the mixed state adds to neither count and also leads to -1. An emptied category
            // gives 0, since the first test already holds.
            category.state = off == count ? 0 : on == count ? 1 : -1;
            category.size -= removedSize;
        }
        // `f` is a copy, so the shortened lists reach the window through this call. It must come
        // before the reloads below, which read the feature again.
        delegate->setFeatureInfo(f);
    }
    reloadData();
    if (MaintenanceRootViewController *root = workspace()) {
        root->reloadTableView();
        root->updateCleanSizeText(total);
    }
    // Reported last, when the lists behind the dialog already show what is gone.
    if (failed > 0)
        UIUtil::dialogAlert(L(QStringLiteral("Not everything was cleaned")),
                            L(QStringLiteral("%1 items could not be deleted.")).arg(failed));
}

void MaintenanceCommonViewController::moveFinished(bool result, const Folders &folders)
{
    std::optional<FeatureInfo> f = feature();
    if (!f)
        return;
    bool shownChanged = false;
    std::optional<HelperFailure> failure;
    // A failure that names no items has no row to explain it, so it is taken as the helper not
    // answering.
    if (!result && folders.isEmpty())
        failure = HelperFailure::NotAnswering;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        const QList<qint64> &row = it.value();
        // A failed switch leaves the record where it was, and says why.
        if (row.size() < 3 || row.last() != HelperProtocol::code(ErrorKind::Success)) {
            // Several rows can fail for different reasons but one message is shown, so `weightier`
            // picks between the reason held so far and this one. A missing or unknown code counts
            // as `NotRemoved`.
            failure = HelperFailures::weightier(
                failure,
                row.isEmpty() ? HelperFailure::NotRemoved
                              : HelperFailures::ofRowCode(row.last()).value_or(HelperFailure::NotRemoved));
            continue;
        }
        const qint64 c = row.at(0);
        const qint64 i = row.at(1);
        if (c < 0 || c >= f->categoryInfo.size() || i < 0 || i >= f->categoryInfo.at(c).details.size())
            continue;
        // The key holds the item's new place. The record is shared with the window's feature, so
        // the edit needs no `setFeatureInfo`.
        f->categoryInfo.at(c).details.at(i)->url = urlOfKey(it.key());
        // A move in a category that is not on screen needs no redraw.
        shownChanged = shownChanged || c == currentTabSelectIndex;
    }
    // The switch the user flipped shows the record's real place again.
    if (shownChanged || failure)
        reloadData();
    if (failure)
        tellSwitchFailed(*failure);
}

void MaintenanceCommonViewController::requestFailed(bool wasDelete, const QString &error)
{
    // A failed switch leaves `isDelete` alone, because a deletion may still be running beside it.
    // The reload puts the flipped switch back to the record's real state before the message
    // appears.
    if (!wasDelete) {
        reloadData();
        tellSwitchFailed(HelperFailures::ofInstallFailure(error));
        return;
    }
    isDelete = false;
    // Nothing was deleted: the checked items stay, and the user hears why.
    UIUtil::dialogAlert(L(QStringLiteral("Not everything was cleaned")),
                        L(HelperFailures::text(HelperFailures::ofInstallFailure(error))));
}
