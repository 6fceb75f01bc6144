/*
 * Shows the Wi-Fi feature's categories in a list beside the page of the chosen one. The current
 * category index ties everything together: it picks the list row, the embedded page, the headings
 * and whether the button shows, so categories and embedded pages must keep the same order. Each
 * showing styles the views, fills the list and then brings the embedded page into step with the
 * index. A chosen row arrives through the callback given to the list's data source and moves the
 * page, index, button and headings along.
 */
#include "ui/wifi/WIFIDetailViewController.h"

#include "ui/junk/CleanScreens.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/TableView.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/wifi/WIFINetworkSpeedViewController.h"
#include "ui/wifi/WIFINetworkSweepingViewController.h"
#include "ui/wifi/WiFiDetailCategoryDD.h"
#include "ui/wifi/WifiScreens.h"

#include <QLabel>
#include <QSplitter>
#include <QTimer>

using wifiscreens::L;

WIFITabViewController::WIFITabViewController(QWidget *parent) : TabViewController(parent)
{
    setObjectName(QStringLiteral("WIFITabViewController"));
}

// A missing target leaves the current page in place. An animated change needs two different pages,
// so with no start page, the same page twice or Transition::None the index is set directly.
// Otherwise the index change is handed to the base class as a callback.
void WIFITabViewController::transition(int oldInt, int toInt, Transition option)
{
    ViewController *from = childViewController(oldInt);
    ViewController *to = childViewController(toInt);
    if (!to)
        return;
    if (!from || from == to || option == Transition::None) {
        setSelectedTabViewItemIndex(toInt);
        return;
    }
    TabViewController::transition(from, to, option, [this, toInt] { setSelectedTabViewItemIndex(toInt); });
}

// Uses viewWillAppear as the reload step, so the pages must cope with it running again while they
// are already showing.
void WIFITabViewController::updateView(int toInt)
{
    if (ViewController *page = childViewController(toInt))
        page->viewWillAppear();
}

WIFIDetailViewController::WIFIDetailViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("WIFIDetailViewController"));
}

// Defined here because the header only forward-declares WiFiDetailCategoryDD, and destroying the
// unique_ptr needs the complete type.
WIFIDetailViewController::~WIFIDetailViewController() = default;

void WIFIDetailViewController::buildViews()
{
    using cleanscreens::makeLabel;
    using cleanscreens::makePanel;
    leftTopCustomView = makePanel(this, "leftTopCustomView");
    categoryScrollView = makePanel(this, "categoryScrollView");
    rightTopCustomView = makePanel(this, "rightTopCustomView");
    rightBottomCustomView = makePanel(this, "rightBottomCustomView");
    rightGapCustomView = makePanel(this, "rightGapCustomView");

    categoryTableView = namedviews::make<TableView>(categoryScrollView, "categoryTableView");
    // The identifier must match the one reloadTableView gives the data source.
    categoryTableView->registerCellView(QStringLiteral("MaintenanceRootTableCellView"),
                                        [] { return new MaintenanceRootTableCellView; });

    makeNavButtons(
        leftTopCustomView, backBtn, homeBtn, [this] { backAction(); }, [this] { backHomeAction(); });
    featureTextField = makeLabel(leftTopCustomView, "featureTextField");
    topFeatureTitleTextField = makeLabel(rightTopCustomView, "topFeatureTitleTextField");
    // The window keeps its system title bar, so there is no top bar for this
    // caption: shown, it would repeat the title right below it.
    topFeatureTitleTextField->hide();
    featureTitleTextField = makeLabel(rightTopCustomView, "featureTitleTextField");
    featureDescTextField = makeLabel(rightTopCustomView, "featureDescTextField");
    featureDescTextField->setWordWrap(true);
    twopane::makeActionButton(rightBottomCustomView, cleanBtnBg, cleanBtn, "cleanBtnBg", "cleanBtn");

    auto *tabs = new WIFITabViewController;
    // The order is the category row: 0 is the speed page, where featureAction looks for it, and 1
    // is the network chooser. The tab controller itself is fetched elsewhere as child 0 of this
    // page, so it has to be added first.
    tabs->addTabViewItem(new WIFINetworkSpeedViewController);
    tabs->addTabViewItem(new WIFINetworkSweepingViewController);
    addChildViewController(tabs);

    connect(cleanBtn, &QAbstractButton::clicked, this, [this] { featureAction(); });
}

void WIFIDetailViewController::layoutViews(int w, int h)
{
    // The header, button strip and left column have fixed sizes, and the embedded page takes the
    // rest. At 1000 x 600 the right side is 720 wide, the embedded page starts at y = 118 and is
    // 410 high, and the button strip starts at y = 528.
    const int left = 280;
    const int top = 110;
    const int bottom = 72;
    leftTopCustomView->setGeometry(0, 0, left, top);
    placeNavButtons(backBtn, homeBtn);
    featureTextField->setGeometry(18, 56, left - 36, 36);
    categoryScrollView->setGeometry(0, top, left, h - top);
    categoryTableView->setGeometry(0, 0, left, h - top);

    const int rw = w - left;
    rightTopCustomView->setGeometry(left, 0, rw, top);
    topFeatureTitleTextField->setGeometry(24, 10, rw - 48, 26);
    featureTitleTextField->setGeometry(24, 42, rw - 48, 28);
    featureDescTextField->setGeometry(24, 70, rw - 48, 36);
    rightGapCustomView->setGeometry(left + 16, top, rw - 32, 4);
    if (ViewController *tabs = childViewController(0))
        tabs->setGeometry(left, top + 8, rw, h - top - bottom - 8);
    rightBottomCustomView->setGeometry(left, h - bottom, rw, bottom);
    // The backdrop extends 6 pixels beyond the button on every side: 172 x 50 around 160 x 38.
    cleanBtnBg->setGeometry(rw - 196, 11, 172, 50);
    cleanBtn->setGeometry(rw - 190, 17, 160, 38);
    // buildViews does not make this strip, so it can still be null when the page is laid out.
    if (m_darkTopShadowView)
        m_darkTopShadowView->setGeometry(0, 0, w, 8);
}

std::optional<FeatureInfo> WIFIDetailViewController::feature() const
{
    return wifiscreens::featureOf(this);
}

std::optional<CategoryInfo> WIFIDetailViewController::currentCategory() const
{
    const std::optional<FeatureInfo> f = feature();
    // The index can be set from outside through setCurrentCategoryIndex, so it is checked against
    // the feature's present categories. Callers get nullopt for a bad index or a missing feature.
    if (!f || m_currentCategoryIndex < 0 || m_currentCategoryIndex >= f->categoryInfo.size())
        return std::nullopt;
    return f->categoryInfo.at(m_currentCategoryIndex);
}

void WIFIDetailViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    setView();
    initData();
    // Until this is set, transition does nothing. The check below then makes up for any row change
    // that came before it.
    childTabViewController = qobject_cast<WIFITabViewController *>(childViewController(0));
    // The embedded page follows the current row from the first showing on.
    if (childTabViewController && childTabViewController->selectedTabViewItemIndex() != m_currentCategoryIndex)
        childTabViewController->setSelectedTabViewItemIndex(m_currentCategoryIndex);
}

void WIFIDetailViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    showTopPane(false);
}

void WIFIDetailViewController::viewDidDisappear()
{
    ToolKitSuperViewController::viewDidDisappear();
    showTopPane(true);
}

// Hides or shows the first pane of the root splitter. The page passes false on appearing and true
// on disappearing, and the two must stay paired or the pane remains hidden for the next screen.
// Without a root window or panes nothing happens.
void WIFIDetailViewController::showTopPane(bool shown)
{
    // The page takes the window's whole height while it is shown.
    ToolKitRootViewController *root = rootScreen();
    QSplitter *split = root ? root->splitView.data() : nullptr;
    if (split && split->count() > 0 && split->widget(0))
        split->widget(0)->setVisible(shown);
}

void WIFIDetailViewController::initData()
{
    reloadTableView();
}

void WIFIDetailViewController::reloadTableView()
{
    // The data source is made once and reused by later reloads. The table gets a bare pointer,
    // while cateDD keeps the ownership.
    if (!cateDD) {
        cateDD = std::make_unique<WiFiDetailCategoryDD>(windowCategories(),
                                                        QStringLiteral("MaintenanceRootTableCellView"), this);
        cateDD->categoryClickEvent = [this](int row) { categoryClickEvent(row); };
        categoryTableView->setDataSource(cateDD.get());
    }
    const std::optional<FeatureInfo> f = feature();
    // featureAction reads this copy, whereas the headings ask for the feature again. Without a
    // feature the list is emptied.
    cateInfo = f ? f->categoryInfo : QList<CategoryInfo>();
    // The data source needs the new rows before the table reloads from it. The selection comes
    // last, so that it applies to the new rows.
    cateDD->reloadCategory(cateInfo);
    categoryTableView->reloadData();
    if (m_currentCategoryIndex >= 0 && m_currentCategoryIndex < cateInfo.size())
        categoryTableView->selectRow(m_currentCategoryIndex);
    else
        categoryTableView->clearSelection();
}

void WIFIDetailViewController::categoryClickEvent(int row)
{
    // The transition needs the old row as its start, so the index changes only afterwards. The two
    // calls below read the new index.
    transition(m_currentCategoryIndex, row);
    m_currentCategoryIndex = row;
    setBtn();
    updateTitleAndDesc();
}

// With no valid category the three labels are emptied, so no heading from an earlier row stays
// behind.
void WIFIDetailViewController::updateTitleAndDesc()
{
    const std::optional<CategoryInfo> c = currentCategory();
    topFeatureTitleTextField->setText(c ? L(c->title) : QString());
    featureDescTextField->setText(c ? L(c->description) : QString());
    featureTitleTextField->setText(c ? L(c->title) : QString());
    UIUtil::setTextAttribute(featureTitleTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_name_font")),
                             Qt::AlignLeft);
    UIUtil::setTextAttribute(featureDescTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
    UIUtil::setTextAttribute(topFeatureTitleTextField,
                             UIInfo::nsMyUI(QStringLiteral("wifi_righttop_feature_title_font")), Qt::AlignLeft);
}

// Can be run repeatedly: it only reapplies colours, fonts and texts to existing views, which is
// why each showing and each language change use it.
void WIFIDetailViewController::setView()
{
    loadViewIfNeeded();
    const QColor right = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
    twopane::paintPanes(leftTopCustomView, {rightBottomCustomView.data(), rightTopCustomView.data()},
                        categoryScrollView);
    wifiscreens::setClearList(categoryTableView);
    wifiscreens::setBackground(this, right);

    const std::optional<FeatureInfo> f = feature();
    featureTextField->setText(L(f ? f->title : QString()) + QLatin1Char(' ') + L(QStringLiteral("Analysis")));
    UIUtil::setTextAttribute(featureTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_font")),
                             Qt::AlignLeft);
    rightGapCustomView->setWantsLayer(true);
    rightGapCustomView->layer()->backgroundColor =
        UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color"));
    rightGapCustomView->layer()->masksToBounds = true;
    rightGapCustomView->layer()->cornerRadius = 4;
    rightGapCustomView->update();
    updateTitleAndDesc();
    setBtn();
    twopane::paintNavButtons(backBtn, homeBtn);
}

void WIFIDetailViewController::setBtn()
{
    // Row 0 is the speed test, the one category with an action button.
    if (m_currentCategoryIndex != 0) {
        cleanBtn->hide();
        cleanBtnBg->hide();
        return;
    }
    // The title is taken from the enabled state at the time of this call, so code that enables or
    // disables the button has to call setBtn afterwards.
    twopane::paintActionButton(cleanBtnBg, cleanBtn,
                               L(cleanBtn->isEnabled() ? QStringLiteral("Test") : QStringLiteral("Testing")));
    cleanBtn->show();
    cleanBtnBg->show();
    // The button overlaps its backdrop and has to lie above it.
    cleanBtn->raise();
}

void WIFIDetailViewController::transition(int oldRow, int toRow)
{
    // Transition::None takes the direct path in WIFITabViewController, so the page changes without
    // an animation.
    if (childTabViewController)
        childTabViewController->transition(oldRow, toRow, TabViewController::Transition::None);
}

// Starts the test only if the current row really is of the speed kind, not merely because the
// button was clicked. The speed page is found as the first child of the first child; if either is
// missing or of another type, nothing starts.
void WIFIDetailViewController::featureAction()
{
    const std::optional<CategoryInfo> c = m_currentCategoryIndex >= 0 && m_currentCategoryIndex < cateInfo.size()
        ? std::optional<CategoryInfo>(cateInfo.at(m_currentCategoryIndex))
        : std::nullopt;
    if (!c || c->type != CategoryKind::WIFISpeed)
        return;
    ViewController *tabs = childViewController(0);
    if (auto *speed = qobject_cast<WIFINetworkSpeedViewController *>(tabs ? tabs->childViewController(0) : nullptr))
        speed->testSpeed();
}

void WIFIDetailViewController::backAction()
{
    // Under any other parent there is no intro page to return to, and the click is ignored.
    if (!qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController()))
        return;
    showScreen(statusEnum::overview, TabViewController::Transition::SlideRight);
}

void WIFIDetailViewController::backHomeAction()
{
    backToMainWindow(window());
}

// Texts are set anew first, then the list is reloaded. The current index is untouched, so the same
// row is selected again if it still exists.
void WIFIDetailViewController::SwitchLanguage()
{
    setView();
    initData();
}

void WIFIDetailViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(m_darkTopShadowView);
    // The zero timer puts the page's reload off until control returns to the event loop. Having
    // this as its context drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (childTabViewController)
            childTabViewController->updateView(m_currentCategoryIndex);
    });
}

// Refreshes the intro page, not this one. The intro is looked up by the feature's title with
// "Overview" added, so a title "Abc" gives the key "AbcOverview". An unknown key, a missing
// feature or another kind of parent ends the call quietly.
void WIFIDetailViewController::updateView()
{
    auto *tabs = qobject_cast<ToolKitBottomViewTabViewController *>(parentViewController());
    const std::optional<FeatureInfo> f = feature();
    if (!tabs || !f)
        return;
    const auto key = ViewDictionary().constFind(f->title + QStringLiteral("Overview"));
    if (key == ViewDictionary().constEnd())
        return;
    // The protocol is a separate base class beside ViewController, hence the dynamic_cast; it
    // gives null for a page that does not implement it.
    if (auto *intro = dynamic_cast<DarkBottomProtocol *>(tabs->childViewController(*key));
        intro && intro->respondsToUpdateView())
        intro->updateView();
}
