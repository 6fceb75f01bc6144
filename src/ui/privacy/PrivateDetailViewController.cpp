/*
 * Shows what a privacy scan found and cleans what is marked. The window's feature record holds the
 * marks: a click writes its state there through Modules::updateState, and showMarks then rebuilds
 * lists, header boxes and size from it. The browser on show is kept as a row number,
 * m_currentCategoryIndex, which ties the right side to the left. initData must run before a click
 * can count, since it fetches windowDelegate. A clean goes from beginClean to a deep copy handed
 * to PrivacyService, then through percent to cleanDone, which stores the copy and closes the run
 * with endClean.
 */
#include "ui/privacy/PrivateDetailViewController.h"

#include "core/ByteCount.h"
#include "core/DispatchQueue.h"
#include "core/Modules.h"
#include "core/SettingInfo.h"
#include "engines/privacy/PrivacyInfos.h"
#include "engines/privacy/PrivacyService.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/SortMenu.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/TableView.h"
#include "ui/kit/TwoPaneScreenActions.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/privacy/PrivacyDetailLists.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSplitter>

#include <algorithm>

namespace {

QString loc(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

MyUI theme(const char *key)
{
    return UIInfo::nsMyUI(QLatin1String(key));
}

void fill(View *view, const char *colorKey)
{
    view->setWantsLayer(true);
    view->layer()->backgroundColor = UIInfo::nsColor(QLatin1String(colorKey));
    view->update();
}

// The clean's own records: the worker erases and prunes these while the
// screen's lists keep showing (and painting) the window's records.
QList<DetailInfoRef> copied(const QList<DetailInfoRef> &records)
{
    QList<DetailInfoRef> out;
    out.reserve(records.size());
    for (const DetailInfoRef &record : records) {
        // Copying the struct copies only the pointers to its children, so the next line replaces
        // them with copies of their own. The recursion ends at a record without children.
        auto copy = std::make_shared<DetailInfo>(*record);
        copy->children = copied(record->children);
        out.append(std::move(copy));
    }
    return out;
}

FeatureInfo deepCopy(FeatureInfo feature)
{
    // The parameter came by value and the non-const loop detaches its list, so the caller's
    // categories stay as they are. The details are lists of pointers and would still be shared,
    // hence the copy for each category.
    for (CategoryInfo &category : feature.categoryInfo)
        category.details = copied(category.details);
    return feature;
}

} // namespace

PrivateDetailViewController::PrivateDetailViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("PrivateDetailViewController"));
}

// The data sources are members and die right after this body, while the child widgets live on
// until QWidget's own destructor deletes them.
PrivateDetailViewController::~PrivateDetailViewController()
{
    // The lists first: their views must not ask a data source that is gone.
    if (categoryTableView)
        categoryTableView->setModel(nullptr);
    if (detailOutlineView)
        detailOutlineView->setModel(nullptr);
}

// Sets the options in which this screen differs, lets buildFrame make the panes, and only then
// adds the outline and the logo, which sit inside panes of that frame.
void PrivateDetailViewController::loadView()
{
    setAutoFillBackground(true);
    Views views;
    views.navIconSize = 22;
    views.logo = false;
    views.searchClears = false;
    views.sortMenu = sortmenu::makeSortMenu;
    views.ruleInFooter = true;
    buildFrame(this, views, twopane::screenActions(this));
    detailOutlineView = namedviews::make<OutlineView>(detailScrollView, "detailOutlineView");
    detailOutlineView->setAutoFillBackground(false);
    detailOutlineView->viewport()->setAutoFillBackground(false);
    // Each cell's box is wired as the cell is made. The lambda passes the box itself, because
    // rightDetailClickAction finds the row by asking the outline where that view lies.
    detailOutlineView->registerCellView(QStringLiteral("PrivacyDetailCellView"), [this] {
        auto *cell = new PrivacyDetailCellView;
        connect(cell->checkBtn, &QAbstractButton::clicked, this,
                [this, box = cell->checkBtn] { rightDetailClickAction(box); });
        return cell;
    });
    logoImageView = cleanscreens::makeLabel(leftTopCustomView, "logoImageView");
    relayoutOnResize(this, [this] { layoutViews(); });
}

// Places the frame from the metrics and then the footer from the width layoutFrame returns. With
// rw = 700 the bar runs from 24 to 504, the button's plate from 536 to 680, and the button lies 4
// inside the plate on each side, 136 by 36. The button is raised so that the plate does not cover
// it.
void PrivateDetailViewController::layoutViews()
{
    Metrics m;
    m.minHeight = 420;
    m.left = 260;
    m.top = 110;
    m.bottom = 70;
    m.leftFooter = 40;
    m.navX = 16;
    m.navSize = 30;
    m.featureY = 44;
    m.featureHeight = 30;
    m.rightBoxX = 24;
    m.rightLabelWidth = 240;
    m.searchHeight = 26;
    const int rw = layoutFrame(this, m);
    // With m.left = 260 the logo starts at 214 and ends at 244, 16 short of the left pane's width.
    logoImageView->setGeometry(m.left - 46, 14, 30, 30);
    // The rule tops the footer, and the bar lies over the size text.
    rightHorizationLine->setGeometry(0, 0, rw, 1);
    cleanProgressIndicator->setGeometry(24, 31, rw - 220, 8);
    cleanSizeTextField->setGeometry(24, 17, rw - 220, 36);
    cleanBtnBg->setGeometry(rw - 164, 13, 144, 44);
    cleanBtn->setGeometry(cleanBtnBg->geometry().adjusted(4, 4, -4, -4));
    cleanBtn->raise();
}

// Null while the screen has no tab controller or the tabs have no root screen. initData keeps the
// answer in windowDelegate for the click and clean paths.
ToolKitWindowProtocol *PrivateDetailViewController::delegate() const
{
    ToolKitBottomViewTabViewController *tabs = tabController();
    return tabs && tabs->rootViewController ? tabs->rootViewController->windowDelegate : nullptr;
}

// Turns a row into the finder of that category in the window's record. No window, no feature and a
// row out of range all give 0: with three categories, rows -1 and 3 do.
qint64 PrivateDetailViewController::finderAt(int position) const
{
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    if (!feature || position < 0 || position >= feature->categoryInfo.size())
        return 0;
    return feature->categoryInfo.at(position).finder;
}

// --- life cycle and layout ---

void PrivateDetailViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    // The steps below touch widgets that loadView makes, so the view has to be loaded first.
    loadViewIfNeeded();
    searchField->hide();
    // On the first showing windowDelegate may still be unset here, which is why setView asks
    // delegate() for the title; initData fills the member next.
    setView();
    initData();
}

void PrivateDetailViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    showTopPane(false);
}

void PrivateDetailViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    // Undoes viewDidAppear; without it the top pane would stay hidden for the next screen.
    showTopPane(true);
}

void PrivateDetailViewController::showTopPane(bool shown)
{
    // The results take the window's whole height while they are shown.
    ToolKitRootViewController *root = rootScreen();
    // The top pane is the splitter's first widget. Without a root screen, or with an empty
    // splitter, there is nothing to show or hide.
    QSplitter *split = root ? root->splitView.data() : nullptr;
    if (split && split->count() > 0 && split->widget(0))
        split->widget(0)->setVisible(shown);
}

// Applies whatever depends on the theme or the language. It runs at each showing and again from
// SwitchLanguage, so every step here must bear being repeated on a live screen.
void PrivateDetailViewController::setView()
{
    fill(rightBottomCustomView, "clean_junkfile_detail_right_table_color");
    fill(rightTopCustomView, "clean_junkfile_detail_right_table_color");
    fill(leftTopCustomView, "clean_junkfile_detail_left_table_color");
    fill(leftBottomCustomView, "clean_junkfile_detail_left_table_color");
    categoryScrollView->setWantsLayer(true);
    // The end points share x 0 and go from y 0 to y 1, so the colour changes only vertically, with
    // the middle stop at half height.
    GradientLayer pane =
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(QStringLiteral("detail_junkfile_detail_left_table_gradual")),
                         {0.0, 0.5, 1.0}, QPointF(0, 0), QPointF(0, 1));
    categoryScrollView->setLayer(pane);
    fill(detailScrollView, "clean_junkfile_detail_right_table_color");
    setWindowColor(this, UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color")));

    ToolKitWindowProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    featureTextField->setText(loc(feature ? feature->title : QString()));
    UIUtil::setTextAttribute(featureTextField, theme("clean_detail_feature_font"), Qt::AlignLeft | Qt::AlignVCenter);

    searchField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 2px solid %1; border-radius: 11px; background: transparent; }")
            .arg(UIInfo::nsColor(QStringLiteral("clean_junkfile_seachfield_color")).name()));
    cleanBtn->setAttributedTitle(
        UIUtil::getStringAttribute(loc(QStringLiteral("Clean")), theme("clean_junkfile_clean_font"), Qt::AlignHCenter));
    twopane::paintActionPlate(cleanBtnBg, cleanBtn);
    paintRule();
    setPopup(sortBtn);
    logoImageView->setPixmap(Images::named(QStringLiteral("logo")).pixmap(28, 28));
    UIUtil::setTextAttribute(rightDetailSelectTextField, theme("detail_junkfile_right_top_selectall_font"));
    refreshSelectionSize();
    // SwitchLanguage can run this during a clean, so the bar's visibility is asked for and not
    // simply reset to hidden.
    cleanProgressIndicator->setVisible(showsCleanBar());
    twopane::paintNavButtons(backBtn, homeBtn);
}

// The size is handed over as a callback, which reads the record at the moment it is called and so
// shows the marks as they are then. Without a feature it works on an empty list.
void PrivateDetailViewController::refreshSelectionSize()
{
    showFooter([this] {
        const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
        updateSelectSizeTextFieldInCategory(feature ? feature->categoryInfo : QList<CategoryInfo>(),
                                            cleanSizeTextField);
    });
}

// An empty optional says that there is no feature, which a finder of 0 could not say clearly.
std::optional<qint64> PrivateDetailViewController::footerFeature() const
{
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    return feature ? std::optional<qint64>(feature->finder) : std::nullopt;
}

// --- data ---

void PrivateDetailViewController::initData()
{
    // Fetched again at each showing and before anything else, since finderAt and the size read the
    // record through it.
    windowDelegate = delegate();
    // The categories come first: the right side takes its records from the category data source,
    // at an index that this call may set back to 0.
    reloadCategoryTableView();
    reloadDetailOutlineView();
    if (m_currentCategoryIndex >= 0)
        categoryTableView->selectRow(m_currentCategoryIndex);
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, finderAt(m_currentCategoryIndex));
    // The layout ran before the window was known: the size follows the marks
    // from the first showing on.
    refreshSelectionSize();
}

void PrivateDetailViewController::reloadCategoryTableView()
{
    // The data source is made once and kept; later calls only hand it the new categories, so the
    // table never has to change its source.
    if (!categoryTableDD) {
        categoryTableDD = std::make_unique<PrivacyDetailCategoryDD>(windowCategories(),
                                                                    QStringLiteral("DetailCategoryCellView"), this);
        categoryTableDD->categoryClickEvent = [this](int row) { categoryClickEvent(row); };
        categoryTableView->setDataSource(categoryTableDD.get());
    }
    categoryTableDD->reloadCategory(windowCategories());
    // A new scan may have found fewer browsers than the row kept from
    // before: the first browser is shown then.
    if (m_currentCategoryIndex >= categoryTableDD->filterCategories.size())
        m_currentCategoryIndex = 0;
    // Held in a local, so the selection below does not depend on what the reload does to the
    // member. With row 2 kept and two browsers left, 2 >= 2 has just set it to 0.
    const int row = m_currentCategoryIndex;
    categoryTableView->reloadData();
    if (row < 0)
        return;
    // An empty list leaves row at 0, which is not below a size of 0, so the data source is not
    // asked about a row it does not have.
    if (row < categoryTableDD->filterCategories.size())
        categoryTableDD->shouldSelectRow(categoryTableView, row);
    categoryTableView->selectRow(row);
}

// Choosing a browser changes no mark, so only the right side is rebuilt. The index is set first
// because both calls after it read it.
void PrivateDetailViewController::categoryClickEvent(int row)
{
    m_currentCategoryIndex = row;
    reloadDetailOutlineView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, finderAt(m_currentCategoryIndex));
}

void PrivateDetailViewController::reloadDetailOutlineView()
{
    // Stays empty when the index matches no category, so the right side is cleared and does not
    // keep the previous browser's traces.
    QList<DetailInfoRef> records;
    if (categoryTableDD && m_currentCategoryIndex >= 0
        && m_currentCategoryIndex < categoryTableDD->filterCategories.size())
        records = categoryTableDD->filterCategories.at(m_currentCategoryIndex).details;
    if (!detailOutlineDD) {
        detailOutlineDD =
            std::make_unique<PrivacyDetailDetailDD>(records, QStringLiteral("PrivacyDetailCellView"), this);
        detailOutlineView->setDataSource(detailOutlineDD.get());
    }
    detailOutlineDD->reloadDetails(records);
    detailOutlineView->reloadData();
}

// Shows a given list in place of the chosen browser's; searchKeyAction passes an empty one when no
// browser matches.
void PrivateDetailViewController::reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details)
{
    showItems(detailOutlineDD.get(), details);
}

// --- check boxes ---

void PrivateDetailViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *cb = markableBox(sender);
    if (!cb)
        return;
    // The row is looked up from the box at the time of the click, as cells carry no row number
    // here.
    const int row = categoryTableView->rowForView(cb);
    if (row < 0)
        return;
    // Marking a browser also chooses it, so showMarks brings up its traces on the right.
    m_currentCategoryIndex = row;
    // The two -1 name no kind and no trace: the mark goes to the browser as a whole.
    Modules::updateState(cb->state(), *windowDelegate, finderAt(row), -1, -1);
    showMarks();
}

void PrivateDetailViewController::rightDetailClickAction(QObject *sender)
{
    // Without a data source the click is dropped before markableBox can change the box.
    CheckBtn *cb = detailOutlineDD ? markableBox(sender) : nullptr;
    if (!cb)
        return;
    // Read after markableBox, which may just have turned a half mark into a full one.
    const int state = cb->state();
    const QModelIndex index = detailOutlineView->indexForView(cb);
    const DetailInfo *item = detailOutlineDD->itemAt(index);
    if (!item)
        return;
    const qint64 category = finderAt(m_currentCategoryIndex);
    // A top-level row is a kind of trace: with children it is marked with -1 for all of them,
    // without children no child is passed. A row below is addressed through its parent, so trace 7
    // in group 3 goes in as 3 and 7.
    if (!index.parent().isValid()) {
        if (item->hasChildren())
            Modules::updateState(state, *windowDelegate, category, item->findex, -1);
        else
            Modules::updateState(state, *windowDelegate, category, item->findex, std::nullopt);
    } else if (const DetailInfo *group = detailOutlineDD->itemAt(index.parent())) {
        Modules::updateState(state, *windowDelegate, category, group->findex, item->findex);
    }
    showMarks();
}

void PrivateDetailViewController::leftCategoryAction(QObject *sender)
{
    CheckBtn *cb = markableBox(sender);
    if (!cb)
        return;
    // Gives the header box's state to one browser after another and redraws once at the end, not
    // once per browser.
    const qsizetype count = windowCategories().size();
    for (int i = 0; i < count; ++i)
        Modules::updateState(cb->state(), *windowDelegate, finderAt(i), -1, -1);
    showMarks();
}

void PrivateDetailViewController::rightDetailAction(QObject *sender)
{
    CheckBtn *cb = markableBox(sender);
    if (!cb)
        return;
    rightDetailClickUpdateInfo(cb, finderAt(m_currentCategoryIndex), detailOutlineView);
    showMarks();
}

CheckBtn *PrivateDetailViewController::markableBox(QObject *sender) const
{
    // The four marking actions all pass through here, so this one test stops marks during a clean,
    // without a window, or from a sender that is no CheckBtn. The callers rely on it when they
    // dereference windowDelegate untested.
    auto *cb = qobject_cast<CheckBtn *>(sender);
    if (!cb || !windowDelegate || isCleaning())
        return nullptr;
    // A half-marked box is marked whole by a click.
    if (cb->state() == -1)
        cb->setState(1);
    return cb;
}

// Serves both a mark and the end of a clean. It keeps the order of initData, categories before
// details, but does not fetch the window again.
void PrivateDetailViewController::showMarks()
{
    reloadCategoryTableView();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    reloadDetailOutlineView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, finderAt(m_currentCategoryIndex));
    categoryTableView->selectRow(m_currentCategoryIndex);
    refreshSelectionSize();
}

// --- clean ---

void PrivateDetailViewController::cleanAction()
{
    // One run on the engine's connection at a time, and this screen's
    // records are not handed out twice.
    if (isCleaning() || PrivacyService::isRunning())
        return;
    // Asked after the busy test, so no question appears for a clean that could not start.
    if (!UIUtil::dialogOKCancel(
            loc(QStringLiteral("Confirmation")),
            loc(SettingInfo::valueOf(QStringLiteral("Are you sure to delete the selected files?")))))
        return;
    // Read after the answer, so the clean works from the record as it stands once the dialog has
    // closed.
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    if (!feature)
        return;
    // Comes after the last early return, so that a begun clean is always handed to the engine and
    // its end can reach endClean.
    beginClean();
    // The screen may be destroyed while the worker runs; the callbacks then find a null pointer
    // and do nothing.
    QPointer<PrivateDetailViewController> self(this);
    // The finish callback shares ownership, so the copy stays alive until the result is delivered,
    // even if the screen has gone.
    auto work = std::make_shared<FeatureInfo>(deepCopy(*feature));
    PrivacyService::cleanBrowser(
        work,
        [self](double fraction) {
            if (self)
                self->percent(fraction);
        },
        // The engine is done with the copy when this arrives.
        [self, work](qint64 size, int traces) {
            if (self)
                self->cleanDone(*work, size, traces);
        },
        DispatchQueue::global());
}

void PrivateDetailViewController::percent(double fraction)
{
    setCleanProgress(fraction);
}

void PrivateDetailViewController::cleanDone(const FeatureInfo &cleaned, qint64 totalSize, int traces)
{
    // If the window gave up its feature during the clean, the cleaned copy is not put back in its
    // place.
    if (windowDelegate && windowDelegate->featureInfo())
        windowDelegate->setFeatureInfo(cleaned);
    // Runs after the record is stored, so the lists already show what is left when endClean tells
    // the outcome.
    showMarks();
    CleanOutcome outcome;
    outcome.left = cleaned.categoryInfo;
    outcome.freed = totalSize;
    outcome.erased = traces;
    outcome.changed = PrivacyService::changedSinceListing(cleaned);
    // A browser that started after the scan was left as it is, and a kind
    // whose database another program held, or that the disk refused to
    // write, stayed: say which, and why.
    QStringList held;
    // A browser that was running gives one line however many of its kinds are flagged, as any_of
    // stops at the first. Kinds that were in use or failed give a line each: two such kinds in one
    // browser make two lines, each with browser, kind and reason.
    for (const CategoryInfo &browser : cleaned.categoryInfo) {
        if (std::any_of(browser.details.cbegin(), browser.details.cend(),
                        [](const DetailInfoRef &kind) { return PrivacyInfos::wasRunningAtErase(*kind); }))
            held << loc(browser.title) + QStringLiteral(" (") + loc(PrivacyDetailDetailDD::heldNote())
                    + QLatin1Char(')');
        for (const DetailInfoRef &kind : browser.details)
            if (PrivacyInfos::wasInUseAtErase(*kind) || PrivacyInfos::failedAtErase(*kind))
                held << loc(browser.title) + QStringLiteral(", ") + loc(kind->title) + QStringLiteral(" (")
                        + loc(PrivacyDetailDetailDD::heldNoteFor(*kind)) + QLatin1Char(')');
    }
    endClean(outcome, held);
}

// --- navigation, search, sort ---

void PrivateDetailViewController::backAction()
{
    // Leaving is refused during a clean, since cleanDone rebuilds the lists and reports on this
    // screen.
    if (isCleaning())
        return;
    showScreen(statusEnum::overview, TabViewController::Transition::SlideRight);
}

void PrivateDetailViewController::backHomeAction()
{
    if (isCleaning())
        return;
    // QWidget::window() returns the widget itself when it lies in no other window; null is passed
    // then, not this screen.
    backToMainWindow(window() != this ? window() : nullptr);
}

void PrivateDetailViewController::searchKeyAction(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    if (!field || isCleaning())
        return;
    const QString keyword = field->text();
    if (categoryTableDD)
        categoryTableDD->filterCategory(keyword);
    categoryTableView->reloadData();
    // With no match the right side is emptied, but the keyword still reaches the detail data
    // source.
    if (!categoryTableDD || categoryTableDD->filterCategories.isEmpty()) {
        reloadDetailOutlineViewFromDetail({});
        if (detailOutlineDD)
            detailOutlineDD->filterDetails(keyword);
        return;
    }
    // The old index counted rows of the previous filter, so the first match is chosen.
    m_currentCategoryIndex = 0;
    categoryTableView->selectRow(0);
    if (detailOutlineDD)
        detailOutlineDD->filterDetails(keyword);
    reloadDetailOutlineView();
}

void PrivateDetailViewController::sortByAction(QObject *sender)
{
    if (isCleaning())
        return;
    // The menu's titles are not translated here: they name the sort as shown.
    sortmenu::sortItems(sender, detailOutlineDD.get(), detailOutlineView, [](const QString &title) { return title; });
}

// --- language and appearance ---

void PrivateDetailViewController::SwitchLanguage()
{
    // Repeats the last two steps of viewWillAppear. The index is not reset here, so the chosen
    // browser stays chosen.
    setView();
    initData();
}

void PrivateDetailViewController::setDrakTopShadowView()
{
    // The results draw no shadow strip; the application is brought forward
    // once the appearance change has been handled.
    DispatchQueue::main()->async([] {
        // Null while no window of this application is active; nothing is brought forward then.
        if (QWidget *w = QApplication::activeWindow())
            w->activateWindow();
    });
}

void PrivateDetailViewController::updateView()
{
    // The scan screen behind this one is not shown: it restyles its rings now.
    ToolKitBottomViewTabViewController *tabs = tabController();
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    // The tab is looked up by title and status, so without a feature the tool's own title stands
    // in.
    const int tab = tabFor(feature ? feature->title : QStringLiteral("Privacy"), statusEnum::overview);
    if (!tabs)
        return;
    // Casts to the interface, not to a screen class: a null child, or one that does not follow the
    // protocol, is passed over.
    if (auto *scan = dynamic_cast<DarkBottomProtocol *>(tabs->childViewController(tab)))
        if (scan->respondsToUpdateView())
            scan->updateView();
}
