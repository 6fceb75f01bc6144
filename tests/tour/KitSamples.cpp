/*
 * Builds sample screens out of the interface kit's own widgets, filled with fixed data, and
 * registers them as scenes. Each make...() function returns a 980 by 580 widget owned by the
 * parent it is given, with its parts placed at fixed coordinates. KitSampleViewController holds
 * such a function and calls it when its view loads, so colours and fonts are looked up at that
 * moment and not at registration. States that normally need a pointer, a drag or an open dialog
 * are brought about by sending events, setting flags or grabbing a widget into a picture.
 */
#include "tour/KitSamples.h"

#include "privileged/HelperFailure.h"

#include "core/ByteCount.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/CategoryDD.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DestinationView.h"
#include "ui/kit/DetailDD.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/DrawCyclesView.h"
#include "ui/kit/EnterCallBackTextField.h"
#include "ui/kit/Images.h"
#include "ui/kit/LeftScanView.h"
#include "ui/kit/MainBtnView.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/PreviewPanel.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/kit/SplitView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/VerticalScroller.h"
#include "ui/kit/View.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/ViewController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QLabel>
#include <QDateTime>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVBoxLayout>

#include <functional>

namespace kitsamples {

namespace {

// `key` names a text style in UIInfo, and `geometry` is in the parent's coordinates.
QLabel *label(QWidget *parent, const QString &text, const QString &key, Qt::Alignment alignment, QRect geometry)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    UIUtil::setTextAttribute(l, UIInfo::nsMyUI(key), alignment);
    return l;
}

// A plain coloured area. As in the screen builders, the layer is requested before its colour is
// set.
View *panel(QWidget *parent, const QString &colorKey, QRect geometry)
{
    auto *v = new View(parent);
    v->setGeometry(geometry);
    v->setWantsLayer(true);
    v->layer()->backgroundColor = UIInfo::nsColor(colorKey);
    return v;
}

// Makes a record that exists only in memory: the URL under /var/tmp is formed from the title, and
// no file is written there. The size of a parent is given by the caller and not added up from
// `children`.
DetailInfoRef record(const QString &title, qint64 size, int state, QList<DetailInfoRef> children = {})
{
    DetailInfo::Init init{
        .state = state, .findex = 0, .title = title, .size = size, .description = {}, .childrenInfos = {}};
    init.children = std::move(children);
    init.url = QUrl::fromLocalFile(QStringLiteral("/var/tmp/") + title);
    return DetailInfo::make(std::move(init));
}

// A main action button: title in the button font on the theme's gradient.
BtnView *actionButton(QWidget *parent, const QString &title, const QString &gradualKey, QRect geometry)
{
    // Created before the button, so it lies beneath it. It reaches 6 pixels further on each side:
    // a 150 by 44 button gets a 162 by 56 background.
    auto *bg = new ScanBtnBGView(parent);
    bg->setGeometry(geometry.adjusted(-6, -6, 6, 6));
    auto *button = new BtnView(parent);
    button->setGeometry(geometry);
    button->setCell(std::make_unique<CenterBtnCellView>());
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    UIUtil::setBtnAttribute(button, title, UIInfo::nsMyUI(QStringLiteral("clean_scan_button_font")));
    // The two points are fractions of the button's box, so the gradient runs from left to right
    // along its middle.
    GradientLayer layer =
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(gradualKey), {0.0, 1.0}, QPointF(0, 0.5), QPointF(1, 0.5));
    // Half the height makes round ends: a button 44 high gets a radius of 22. The layer is
    // finished before setLayer() passes it on.
    layer.cornerRadius = geometry.height() / 2.0;
    layer.masksToBounds = true;
    button->setLayer(layer);
    return button;
}

// Stands in for the controller that DetailCategoryDD asks for the current category. It starts at
// 1, the "User Cache" row, which is also the category that the right half of the result screen has
// as its heading.
class Owner : public QObject, public DetailCategoryDDProtocol
{
public:
    using QObject::QObject;
    int currentCategoryIndex() const override { return current; }
    void setCurrentCategoryIndex(int index) override { current = index; }
    int current = 1;
};

} // namespace

// The result screen with a category chosen: 320 pixels of categories on the left, the chosen
// category's items on the right.
QWidget *makeResultScreen(QWidget *parent)
{
    auto *screen = new View(parent);
    screen->resize(980, 580);
    screen->setWantsLayer(true);
    screen->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));

    // Left: the category list.
    View *left = panel(screen, QStringLiteral("clean_junkfile_detail_left_table_color"), QRect(0, 0, 320, 580));
    auto *home = new HomeBackView(left);
    home->setGeometry(16, 16, 36, 36);
    home->setIconSize(QSize(24, 24));
    home->setToolButtonStyle(Qt::ToolButtonIconOnly);
    home->setImage(Images::named(QStringLiteral("Home")));
    auto *back = new NewBackBtnView(left);
    back->setGeometry(56, 16, 36, 36);
    back->setIconSize(QSize(24, 24));
    back->setToolButtonStyle(Qt::ToolButtonIconOnly);
    back->setImage(Images::named(QStringLiteral("Back")));
    auto *allCategories = new CheckBtn(left);
    allCategories->setGeometry(16, 78, 22, 22);
    // Partly checked, as the categories below are a mix of checked and unchecked ones.
    allCategories->setState(-1);
    label(left, QStringLiteral("Select all"), QStringLiteral("detail_junkfile_right_top_selectall_font"), Qt::AlignLeft,
          QRect(46, 74, 160, 30));

    // Sizes and states are written by hand and not derived from the records: "User Cache" shows
    // 1.204 GB although its one record has a size of 1. In each entry the first number is the
    // check state and the second its position in the list.
    const QList<CategoryInfo> categories{
        CategoryInfo(1, 0, QStringLiteral("System Cache"), QStringLiteral("SystemCache"), std::nullopt, 812'400'000, {},
                     CategoryKind::Default, {record("fontconfig", 18'000'000, 1)}),
        CategoryInfo(-1, 1, QStringLiteral("User Cache"), QStringLiteral("UserCache"), std::nullopt, 1'204'000'000, {},
                     CategoryKind::Default, {record("thumbnails", 1, 1)}),
        CategoryInfo(0, 2, QStringLiteral("System Logs"), QStringLiteral("SystemLog"), std::nullopt, 96'300'000, {},
                     CategoryKind::Default, {record("syslog.1", 1, 0)}),
        CategoryInfo(0, 3, QStringLiteral("Language Files"), QStringLiteral("Language"), std::nullopt, 245'800'000, {},
                     CategoryKind::Default, {record("fr.lproj", 1, 0)}),
        CategoryInfo(1, 4, QStringLiteral("Trash"), QStringLiteral("Trash"), std::nullopt, 3'500'000, {},
                     CategoryKind::Default, {record("old draft.odt", 1, 1)}),
    };
    auto *table = new TableView(left);
    table->setGeometry(0, 112, 320, 468);
    table->setAutoFillBackground(false);
    table->viewport()->setAutoFillBackground(false);
    // The name must be the same as the one given to DetailCategoryDD below, since that is how the
    // list finds its cell view.
    table->registerCellView(QStringLiteral("DetailCategoryCellView"), [] { return new DetailCategoryCellView; });
    // Parented to the table, so the owner that the list refers to goes away with the table and not
    // before it.
    auto *owner = new Owner(table);
    auto *categoryList = new DetailCategoryDD(categories, QStringLiteral("DetailCategoryCellView"), owner, table);
    table->setDataSource(categoryList);
    categoryList->reloadCategory(categories);
    table->reloadData();
    // Comes after reloadData(), since the row must exist before it can be selected. Row 1 is "User
    // Cache".
    table->selectRow(owner->current);

    // Right: header, tools, the item outline and the clean button.
    label(screen, QStringLiteral("User Cache"), QStringLiteral("clean_detail_feature_font"), Qt::AlignLeft,
          QRect(348, 18, 400, 34));
    label(screen, QStringLiteral("Thumbnails, browser and application caches that are rebuilt on demand"),
          QStringLiteral("clean_detail_feature_desc_font"), Qt::AlignLeft, QRect(348, 52, 600, 22));

    auto *allItems = new CheckBtn(screen);
    allItems->setGeometry(352, 94, 22, 22);
    allItems->setState(-1);
    label(screen, QStringLiteral("Select all"), QStringLiteral("detail_junkfile_right_top_selectall_font"),
          Qt::AlignLeft, QRect(382, 90, 120, 30));
    auto *search = new QLineEdit(screen);
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setGeometry(640, 90, 200, 30);
    search->setFrame(false);
    UIUtil::setTextAttribute(search, UIInfo::nsMyUI(QStringLiteral("detail_detail_title_font")), Qt::AlignLeft);
    // The radius of 15 is half the field's height of 30, which gives it round ends.
    search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border-radius: 15px; padding-left: 12px; }")
                              .arg(UIInfo::nsColor(QStringLiteral("clean_junkfile_seachfield_color")).name()));
    auto *sort = new BtnView(screen);
    sort->setGeometry(850, 90, 110, 30);
    sort->setToolButtonStyle(Qt::ToolButtonTextOnly);
    UIUtil::setBtnAttribute(sort, QStringLiteral("Sort by size"), UIInfo::nsMyUI(QStringLiteral("sortby_button_font")));

    // The sizes of the two children add up to their parent's, 420 + 192 = 612 MB. One child is
    // checked and the other is not, so the parent is partly checked.
    const QList<DetailInfoRef> items{
        record(QStringLiteral("thumbnails"), 612'000'000, -1,
               {record(QStringLiteral("large"), 420'000'000, 1), record(QStringLiteral("normal"), 192'000'000, 0)}),
        record(QStringLiteral("mozilla"), 388'500'000, 1),
        record(QStringLiteral("pip"), 121'700'000, 1),
        record(QStringLiteral("fontconfig"), 48'200'000, 0),
        record(QStringLiteral("mesa_shader_cache"), 33'600'000, 1),
    };
    auto *outline = new OutlineView(screen);
    outline->setGeometry(340, 130, 630, 370);
    outline->setAutoFillBackground(false);
    outline->viewport()->setAutoFillBackground(false);
    outline->setVerticalScrollBar(new VerticalScroller(outline));
    outline->registerCellView(QStringLiteral("DetailDetailCellView"), [] { return new DetailDetailCellView; });
    auto *itemList = new DetailDetailDD(items, QStringLiteral("DetailDetailCellView"), screen, outline);
    outline->setDataSource(itemList);
    // The order is set before the items are loaded. By size, descending, "thumbnails" comes first,
    // which the expand() call below relies on.
    itemList->sortData(QStringLiteral("descending"), QStringLiteral("size"));
    itemList->reloadDetails(items);
    outline->reloadData();
    // Needs the rows loaded by reloadData(). Opening the first row brings its checked and
    // unchecked children into the picture.
    outline->expand(outline->model()->index(0, 0));

    // A fixed figure that must be changed along with the items: 612.0 + 388.5 + 121.7 + 33.6 =
    // 1,155.8 MB, the items whose state is not 0, with "thumbnails" counted at its whole size.
    label(screen, ByteCount::string(1'155'800'000) + QStringLiteral(" selected"),
          QStringLiteral("detail_detail_size_textfiled_font"), Qt::AlignLeft, QRect(352, 520, 300, 40));
    actionButton(screen, QStringLiteral("Clean"), QStringLiteral("clean_junkfile_btnbg_gradual"),
                 QRect(800, 516, 150, 44));
    return screen;
}

// A scan in progress, with feature buttons, a usage gauge and a drop target on the same screen.
// Nothing is scanned: the progress, the path and the sizes are fixed values.
QWidget *makeScanScreen(QWidget *parent)
{
    auto *screen = new View(parent);
    screen->resize(980, 580);
    screen->setWantsLayer(true);
    screen->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("status_bg_color"));

    auto *leftBand = new LeftScanView(screen);
    // The left band sits in the bottom left corner, from y = 420 down; the right one sits in the
    // top right corner, from x = 843.
    leftBand->setGeometry(0, 580 - 160, 160, 160);
    auto *rightBand = new RightScanView(screen);
    rightBand->setGeometry(980 - 137, 0, 137, 274);

    // The progress ring inside its gradient rings.
    const QRect ringBox(60, 90, 320, 320);
    auto *outer = new DrawCyclesView(screen);
    outer->setGeometry(ringBox);
    outer->drawGradientCycle(QRectF(0, 0, 320, 320),
                             UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_externalcycleedge_gradual")), 10, 0);
    // Siblings stack in the order they are created, so this ring lies over the outer one. An inset
    // of 14 on each side leaves 320 - 28 = 292, the size it draws in.
    auto *middle = new DrawCyclesView(screen);
    middle->setGeometry(ringBox.adjusted(14, 14, -14, -14));
    middle->drawGradientCycle(QRectF(0, 0, 292, 292),
                              UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_middleEdgeCycle_gradual")), 36, 0);
    auto *ring = new ScanAnimationView(screen);
    // Inset by 10 on each side, which leaves the 300 by 300 box that is drawn in below.
    ring->setGeometry(ringBox.adjusted(10, 10, -10, -10));
    ring->origianDraw(QRectF(0, 0, 300, 300), Qt::gray,
                      UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_scanCycle_gradual")), 28, 132);
    // The ring and the label below it are set apart from each other: 0.62 here has to match the
    // "62%" there.
    ring->start(0.62f, false);
    label(screen, QStringLiteral("62%"), QStringLiteral("scanning_percent_font"), Qt::AlignHCenter,
          QRect(ringBox.center().x() - 90, ringBox.center().y() - 40, 180, 60));
    label(screen, QStringLiteral("Scanning"), QStringLiteral("scanning_category_size_font"), Qt::AlignHCenter,
          QRect(ringBox.center().x() - 90, ringBox.center().y() + 18, 180, 24));

    label(screen, QStringLiteral("Scanning System Junk"), QStringLiteral("scan_view_title_font"), Qt::AlignLeft,
          QRect(430, 40, 420, 40));
    label(screen, QStringLiteral("/home/user/.cache/thumbnails/large/4f1c9e.png"), QStringLiteral("scanning_path_font"),
          Qt::AlignLeft, QRect(430, 84, 420, 22));
    const QList<std::pair<QString, qint64>> rows{{QStringLiteral("System Cache"), 812'400'000},
                                                 {QStringLiteral("User Cache"), 1'204'000'000},
                                                 {QStringLiteral("System Logs"), 96'300'000}};
    // Rows are 28 pixels apart, at y = 120, 148 and 176, with the name on the left and the size
    // aligned right on the same line.
    for (int i = 0; i < rows.size(); ++i) {
        label(screen, rows[i].first, QStringLiteral("scanning_category_font"), Qt::AlignLeft,
              QRect(430, 120 + 28 * i, 200, 26));
        label(screen, ByteCount::string(rows[i].second), QStringLiteral("scanning_category_size_font"), Qt::AlignRight,
              QRect(640, 120 + 28 * i, 120, 26));
    }

    // Feature buttons on their shadow views, the first one under the pointer.
    const QStringList features{QStringLiteral("SystemJunk"), QStringLiteral("LargeAndOldFiles"),
                               QStringLiteral("DuplicateFinder")};
    const QStringList titles{QStringLiteral("System Junk"), QStringLiteral("Large & Old"),
                             QStringLiteral("Duplicates")};
    // `features` holds image names and `titles` the texts for the same positions, so the two lists
    // must stay equally long and in the same order. Buttons are 112 wide and 128 apart, which
    // leaves gaps of 16.
    for (int i = 0; i < features.size(); ++i) {
        const QRect frame(430 + 128 * i, 230, 112, 124);
        // Background, shadow view and button are created in this order so that the button ends up
        // on top. The background reaches 10 pixels further on each side.
        auto *back = new BtnBackgroundView(screen);
        back->setGeometry(frame.adjusted(-10, -10, 10, 10));
        auto *shadow = new View(screen);
        shadow->setGeometry(frame);
        auto *button = new MainBtnView(screen);
        button->setGeometry(frame);
        button->setCell(std::make_unique<ButtonCell>());
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(56, 56));
        button->setText(titles[i]);
        button->imageName = features[i];
        button->btnShadowView = shadow;
        button->setImage(Images::named(features[i]));
        // Hover is produced by events and not by the real pointer, so the picture doesn't depend
        // on where that is. sendEvent() delivers at once, so events on the stack are enough. The
        // other two buttons get a leave event and are drawn at rest.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(back, i == 0 ? static_cast<QEvent *>(&enter) : &leave);
        QCoreApplication::sendEvent(button, i == 0 ? static_cast<QEvent *>(&enter) : &leave);
    }

    // A usage gauge and the drop target, with a drag over it.
    // The centre of the gauge replaces its view's layers, so the arcs have a view of their own.
    const QRect gaugeBox(812, 380, 150, 150);
    const QRectF g(0, 0, 150, 150);
    auto *centre = new DrawCyclesView(screen);
    centre->setGeometry(gaugeBox);
    centre->drawLabel(g, UIInfo::nsColor(QStringLiteral("status_circle_color")), 1, true,
                      UIUtil::getStringAttribute(QStringLiteral("62%"),
                                                 UIInfo::nsMyUI(QStringLiteral("status_charts_title_font")),
                                                 Qt::AlignHCenter));
    auto *arcs = new DrawCyclesView(screen);
    // The view is 30 pixels larger on each side than the gauge's centre, so 150 becomes 210, the
    // size of the box the arcs are drawn in.
    arcs->setGeometry(gaugeBox.adjusted(-30, -30, 30, 30));
    const QRectF a(0, 0, 210, 210);
    // Drawn first, as the full ring beneath the two arcs; its ends at 90 and 90.01 degrees all but
    // meet.
    arcs->drawPercent(a, UIInfo::nsColor(QStringLiteral("status_circle_color")), 14, false, std::nullopt, 1, 90, 90.01);
    // The angles follow from the shares: 0.42 of 360 is about 151 degrees, from 90 down to -61,
    // and 0.2 is 72 more, down to -133. Together the arcs make the 62% written in the centre, so a
    // change to one share moves the angles and the label too.
    arcs->drawPercent(a, UIInfo::nsColor(QStringLiteral("charts-color-0")), 14, false, std::nullopt, 0.42f, 90, -61);
    arcs->drawPercent(a, UIInfo::nsColor(QStringLiteral("charts-color-1")), 14, false, std::nullopt, 0.2f, -61, -133);

    auto *drop = new DestinationView(screen);
    drop->setGeometry(430, 392, 360, 130);
    // No nib loads this view, so its two set-up steps are called by hand, before its layer is
    // styled.
    drop->awakeFromNib();
    drop->setup();
    drop->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("unarchive_view_drop_bg_color"));
    drop->layer()->cornerRadius = 12;
    // Gives the look of a drag over the target without a drag taking place.
    drop->setIsReceivingDrag(true);
    label(drop, QStringLiteral("Drop a file here, or click to choose one"),
          QStringLiteral("filemanager_view_dropDesc_font"), Qt::AlignHCenter, QRect(0, 50, 360, 30));

    actionButton(screen, QStringLiteral("Stop"), QStringLiteral("clean_junkfile_btnbg_stop_gradual"),
                 QRect(150, 460, 140, 44));
    return screen;
}

// A tool's page: categories on the left and the chosen one's records on the right, divided by a
// splitter.
QWidget *makeToolScreen(QWidget *parent)
{
    auto *screen = new View(parent);
    screen->resize(980, 580);
    screen->setWantsLayer(true);
    screen->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_main_bg_color"));
    label(screen, QStringLiteral("Privacy"), QStringLiteral("clean_detail_feature_font"), Qt::AlignLeft,
          QRect(28, 18, 400, 34));
    auto *guide = new EnterCallBackTextField(screen);
    guide->setText(QStringLiteral("How are traces found?"));
    guide->setGeometry(700, 24, 250, 26);
    UIUtil::setTextAttribute(guide, UIInfo::nsMyUI(QStringLiteral("clean_rescan_font")), Qt::AlignRight);

    auto *split = new MainViewSplitView(Qt::Horizontal, screen);
    split->setShowThickness(1);
    split->setGeometry(0, 70, 980, 510);

    Category chrome;
    chrome.title = QStringLiteral("Google Chrome");
    chrome.description = QStringLiteral("History, downloads, cookies and form data");
    chrome.image = QStringLiteral("InternetPlugin");
    chrome.size = 58'200'000;
    chrome.state = 1;
    Category firefox;
    firefox.title = QStringLiteral("Firefox");
    firefox.description = QStringLiteral("History, cookies and local storage");
    firefox.image = QStringLiteral("DNS");
    firefox.size = 21'700'000;
    firefox.state = -1;
    auto *table = new TableView(split);
    table->registerCellView(QStringLiteral("categoryCell"), [] { return new CategoryCellView; });
    // The callback does nothing, since no other part of this sample follows the chosen category.
    auto *categories = new CategoryDD(
        {chrome, firefox}, [](int) {}, table);
    table->setDataSource(categories);
    categories->reloadData({chrome, firefox});
    table->reloadData();
    table->selectRow(0);

    // Makes one record dated in November 2026 at 9:30, so `day` must lie between 1 and 30. The
    // fixed date keeps the picture the same on every run.
    const auto folder = [](const QString &name, const QString &path, qint64 size, int day, qint64 checked) {
        FolderInfo::Init init;
        init.name = name;
        init.url = QUrl::fromLocalFile(path);
        init.size = size;
        init.checked = checked;
        init.icon = ImageRef::file(Images::pathOf(QStringLiteral("DuplicateDocuments")));
        init.date = QDateTime(QDate(2026, 11, day), QTime(9, 30));
        return FolderInfo::make(init);
    };
    const QList<FolderInfoRef> files{
        folder(QStringLiteral("History"), QStringLiteral("/home/user/.config/google-chrome/Default/History"),
               31'000'000, 30, 1),
        folder(QStringLiteral("Cookies"), QStringLiteral("/home/user/.config/google-chrome/Default/Cookies"), 2'400'000,
               29, 1),
        folder(QStringLiteral("Web Data"), QStringLiteral("/home/user/.config/google-chrome/Default/Web Data"),
               1'100'000, 12, 0),
    };
    auto *outline = new OutlineView(split);
    outline->setVerticalScrollBar(new VerticalScroller(outline));
    outline->registerCellView(QStringLiteral("detailCell"), [] { return new DetailCellView; });
    auto *records = new DetailDD(files, outline);
    outline->setDataSource(records);
    records->reloadData(files);
    outline->reloadData();
    // addWidget() puts a widget at the end of the splitter, so this order makes the table the left
    // pane and the outline the right one.
    split->addWidget(table);
    split->addWidget(outline);
    // Called once both panes are in place; 460 + 520 is the splitter's full width of 980.
    split->setSizes({460, 520});
    // The pointer over the first record shows its reveal button.
    const QPoint over = outline->visualRect(outline->model()->index(0, 0)).center();
    // Item views take mouse events on their viewport, and visualRect() gives viewport coordinates,
    // so the event is addressed to the viewport. No button is pressed, which makes it a plain
    // hover.
    QMouseEvent move(QEvent::MouseMove, over, outline->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(outline->viewport(), &move);
    return screen;
}

namespace {

// A screen holding one sample, built when the screen loads so that it
// takes the theme of the moment.
class KitSampleViewController : public ViewController
{
public:
    explicit KitSampleViewController(std::function<QWidget *(QWidget *)> make) : m_make(std::move(make)) {}

protected:
    // Handing `this` to the builder makes the controller the sample's parent, and with margins of
    // 0 the sample fills it to the edges.
    void loadView() override
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_make(this));
    }

private:
    // A std::function, so that it can hold a plain builder as well as a lambda that carries its
    // text along.
    std::function<QWidget *(QWidget *)> m_make;
};

} // namespace

// The seams one meets while working: the sort menu beside the search
// field, an alert, the preview of a picture and a hovered button's shadow.
QWidget *makeInteractionScreen(QWidget *parent)
{
    auto *screen = new View(parent);
    screen->resize(980, 580);
    screen->setWantsLayer(true);
    screen->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_main_bg_color"));
    label(screen, QStringLiteral("Interface kit"), QStringLiteral("clean_detail_feature_font"), Qt::AlignLeft,
          QRect(28, 18, 400, 34));

    auto *search = new QLineEdit(screen);
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setFrame(false);
    // Transparent with a border, unlike the filled search field of the result screen.
    search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 2px solid %1; "
                                         "border-radius: 11px; padding-left: 8px; }")
                              .arg(UIInfo::nsColor(QStringLiteral("clean_junkfile_seachfield_color")).name()));
    search->setGeometry(28, 74, 220, 28);
    auto *sort = new QComboBox(screen);
    sort->addItems({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")});
    sort->setGeometry(262, 74, 150, 28);
    UIUtil::setPopUpStyle(sort);

    // A hovered feature button: the shadow tightens and softens.
    auto *hovered = new BtnBackgroundView(screen);
    hovered->setGeometry(28, 140, 200, 110);
    hovered->setWantsLayer(true);
    hovered->layer()->cornerRadius = 14;
    hovered->layer()->shadowRadius = 8;
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // The event is sent after the layer's corner and shadow are set, so the hover starts from
    // those values.
    QCoreApplication::sendEvent(hovered, &enter);
    // Created after the hovered view, so it lies on top of it. It is 12 pixels smaller on each
    // side (176 by 86 within 200 by 110), which leaves the shadow visible around it.
    auto *card = panel(screen, QStringLiteral("status_bg_color"), QRect(40, 152, 176, 86));
    card->layer()->cornerRadius = 12;
    label(card, QStringLiteral("Hovered"), QStringLiteral("table_title_font"), Qt::AlignCenter, QRect(0, 0, 176, 86));

    // An alert, drawn as the kit draws it.
    UIUtil::Alert alert;
    alert.messageText = QStringLiteral("Are you sure to delete the selected files?");
    alert.informativeText = QStringLiteral("The selected files will be removed.");
    alert.buttons = {QStringLiteral("Confirm"), QStringLiteral("Cancel")};
    // An index into `buttons`, counted from 0: Return stands for "Cancel", not for the button that
    // deletes.
    alert.returnKeyButton = 1;
    const auto box = UIUtil::makeMessageBox(alert);
    box->adjustSize();
    auto *alertShot = new QLabel(screen);
    // The box is turned into a picture instead of being executed; a modal dialog would wait for an
    // answer and stop the screen from being built.
    alertShot->setPixmap(box->grab());
    alertShot->setGeometry(QRect(QPoint(28, 280), alertShot->pixmap().size()));

    // The preview of a picture, decoded in the background.
    static QTemporaryDir pictures;
    // The folder is static, so it outlives this call and the background decoding can still read
    // the file. It is removed when the program ends.
    const QString file = QDir(pictures.path()).filePath(QStringLiteral("sunset.png"));
    QImage picture(1600, 1000, QImage::Format_RGB32);
    {
        // The extra block ends the painter before the image is saved. The gradient's 1000 matches
        // the picture's height, so the sky runs from top to bottom.
        QPainter p(&picture);
        QLinearGradient sky(0, 0, 0, 1000);
        sky.setColorAt(0, QColor(255, 170, 90));
        sky.setColorAt(1, QColor(90, 60, 160));
        p.fillRect(picture.rect(), sky);
        p.setBrush(QColor(255, 230, 150));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(800, 620), 180, 180);
    }
    picture.save(file);
    struct Source : PreviewPanelDataSource {
        QUrl url;
        int numberOfPreviewItems(PreviewPanel *) override { return 1; }
        QUrl previewItemAt(PreviewPanel *, int) override { return url; }
    };
    // Static because the panel is shared and is given a pointer to it; a local object would be
    // gone while the panel might still hold its address. The URL is set anew on each call.
    static Source source;
    source.url = QUrl::fromLocalFile(file);
    PreviewPanel *preview = PreviewPanel::sharedPreviewPanel();
    preview->setDataSource(&source);
    preview->reloadData();
    const QDeadlineTimer deadline(5000);
    // The picture arrives through the event loop, so events are handled while waiting. After 5
    // seconds the loop ends and the panel is grabbed as it is, which keeps a failed decoding from
    // hanging the tour.
    while (preview->shownPicture().isNull() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    auto *previewShot = new QLabel(screen);
    // Scaled to a width of 500 with the height in proportion, so from x = 440 it ends at 940,
    // within the 980 of the screen.
    previewShot->setPixmap(preview->grab().scaledToWidth(500, Qt::SmoothTransformation));
    previewShot->setGeometry(QRect(QPoint(440, 74), previewShot->pixmap().size()));
    // Detached once the picture is taken, so that the shared panel does not go on using this
    // sample's source.
    preview->setDataSource(nullptr);
    return screen;
}

// Shows `lines` as the body of an alert whose title is fixed; a newline in them starts a new line
// of the report. The alert is grabbed into a label, as in the interaction sample.
QWidget *makeCleanEndAlert(QWidget *parent, const QString &lines)
{
    auto *screen = new View(parent);
    screen->resize(980, 580);
    screen->setWantsLayer(true);
    screen->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_main_bg_color"));
    UIUtil::Alert alert;
    alert.style = UIUtil::Alert::Style::Informational;
    alert.messageText = QStringLiteral("Not everything was cleaned");
    alert.informativeText = lines;
    alert.buttons = {QStringLiteral("Confirmation")};
    // The only button, index 0, answers to Return.
    alert.returnKeyButton = 0;
    const auto box = UIUtil::makeMessageBox(alert);
    box->adjustSize();
    auto *shot = new QLabel(screen);
    shot->setPixmap(box->grab());
    shot->setGeometry(QRect(QPoint(28, 28), shot->pixmap().size()));
    return screen;
}

// Only the builder functions are handed over here. A sample is made when its scene is created and
// its view loads.
void registerKitSamples()
{
    SceneFactory::registerScene(QStringLiteral("InterfaceKit"), QStringLiteral("InteractionSample"),
                                [] { return new KitSampleViewController(&makeInteractionScreen); });
    SceneFactory::registerScene(QStringLiteral("InterfaceKit"), QStringLiteral("ResultScreenSample"),
                                [] { return new KitSampleViewController(&makeResultScreen); });
    SceneFactory::registerScene(QStringLiteral("InterfaceKit"), QStringLiteral("ScanScreenSample"),
                                [] { return new KitSampleViewController(&makeScanScreen); });
    SceneFactory::registerScene(QStringLiteral("InterfaceKit"), QStringLiteral("ToolScreenSample"),
                                [] { return new KitSampleViewController(&makeToolScreen); });
    // What changed since the scan, and what the helper could not remove.
    registerCleanEndAlert(QStringLiteral("InterfaceKit"), QStringLiteral("CleanEndAlertSample"),
                          QStringLiteral("2 item(s) changed since the scan and were not deleted.\n")
                              + HelperFailures::text(HelperFailure::NotRemoved));
}

void registerCleanEndAlert(const QString &storyboard, const QString &scene, const QString &lines)
{
    // Both lambdas capture `lines` by value, because the scene may be built long after this
    // function has returned and a reference to the caller's string would no longer be valid.
    SceneFactory::registerScene(storyboard, scene, [lines] {
        return new KitSampleViewController([lines](QWidget *parent) { return makeCleanEndAlert(parent, lines); });
    });
}

} // namespace kitsamples
