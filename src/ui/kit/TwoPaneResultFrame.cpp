/*
 * Builds, places and paints a result screen with categories on the left and items on the right,
 * and carries its footer through a clean. `buildFrame` must run first, since layout and painting
 * use the widgets it makes; parts a screen can leave out are tested before they are placed. A
 * clean goes through `beginClean`, any number of `advanceClean` calls and `endClean`, which
 * compares the categories listed before and after. Its outcome then holds the footer until the
 * selection changes or another scan starts, and the scan count also dates the record of emptied
 * categories that the empty-pane lines rely on.
 */
#include "ui/kit/TwoPaneResultFrame.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/EmptyLine.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/VerticalScroller.h"
#include "ui/kit/View.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

// The bar counts in whole steps, so a fraction of 0.25 is shown as 250 of 1000.
constexpr int kProgressScale = 1000;

} // namespace

namespace twopane {

TableView *makeCategoryTable(QWidget *parent, std::function<void(CheckBtn *box)> categoryBox)
{
    auto *table = namedviews::make<TableView>(parent, "categoryTableView");
    table->setAutoFillBackground(false);
    // The viewport is a widget of its own that would fill its background over the pane's gradient,
    // so both it and the table are told not to.
    table->viewport()->setAutoFillBackground(false);
    registerCategoryCells<DetailCategoryCellView>(table, QStringLiteral("DetailCategoryCellView"),
                                                  std::move(categoryBox));
    return table;
}

// Cells are made on demand by the registered function, and each connects its own box. The handler
// passes that box on, which is how the receiver can tell which cell was clicked. The outline is
// the connection's context, so the connection ends with it.
OutlineView *makeItemOutline(QWidget *parent, const QString &cellName, std::function<void(CheckBtn *box)> itemBox)
{
    auto *outline = namedviews::make<OutlineView>(parent, "detailOutlineView");
    outline->setAutoFillBackground(false);
    outline->viewport()->setAutoFillBackground(false);
    outline->setVerticalScrollBar(new VerticalScroller(outline));
    outline->registerCellView(cellName, [outline, itemBox] {
        auto *cell = new DetailDetailCellView;
        QObject::connect(cell->checkBtn, &QAbstractButton::clicked, outline,
                         [itemBox, box = cell->checkBtn] { itemBox(box); });
        return cell;
    });
    return outline;
}

// Only what stays fixed is set here. Pictures and tooltips come from `paintNavButtons`, which can
// run again after a change of theme or language.
void makeNavButtons(QWidget *parent, QPointer<NewBackBtnView> &back, QPointer<HomeBackView> &home, int iconSize)
{
    back = namedviews::make<NewBackBtnView>(parent, "backBtn");
    home = namedviews::make<HomeBackView>(parent, "homeBtn");
    for (Button *b : {static_cast<Button *>(back), static_cast<Button *>(home)}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(iconSize, iconSize));
    }
}

void paintNavButtons(NewBackBtnView *back, HomeBackView *home)
{
    back->setImage(Images::named(QStringLiteral("Back")));
    back->setToolTip(L(QStringLiteral("Back")));
    home->setImage(Images::named(QStringLiteral("Home")));
    home->setToolTip(L(QStringLiteral("Back to Home")));
}

// Plate and button are siblings, not parent and child. The button is made second so that it stacks
// above the plate, and the two must be placed together, as `layoutFrame` does.
void makeActionButton(QWidget *parent, QPointer<View> &plate, QPointer<BtnView> &button, const char *plateName,
                      const char *buttonName)
{
    plate = namedviews::makePanel(parent, plateName);
    button = new BtnView(parent);
    button->setObjectName(QLatin1String(buttonName));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// The title is shown as given; unlike `showFeatureTitle`, this doesn't look up a translation, so
// callers pass the text in the user's language.
void paintActionButton(View *plate, BtnView *button, const QString &title)
{
    UIUtil::setBtnAttribute(button, title, UIInfo::nsMyUI(QStringLiteral("clean_junkfile_clean_font")));
    paintActionPlate(plate, button);
}

void paintActionPlate(View *plate, BtnView *button)
{
    // The button wears the main actions' gradient inside the plate's halo.
    button->setWantsLayer(true);
    button->setLayer(roundGradient(QStringLiteral("clean_junkfile_btnbg_gradual"), 12));
    plate->setWantsLayer(true);
    plate->setLayer(roundGradient(QStringLiteral("clean_junkfile_btnbgbg_gradual"), 15));
}

// The gradient runs from left to right, as its start and end points differ only in x. Clipping to
// the bounds is what makes the rounded corners show.
GradientLayer roundGradient(const QString &gradualKey, int cornerRadius)
{
    GradientLayer layer =
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(gradualKey), {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
    layer.masksToBounds = true;
    layer.cornerRadius = cornerRadius;
    return layer;
}

// `title` is the untranslated text; a string that is already translated would be looked up a
// second time.
void showFeatureTitle(QLabel *field, const QString &title)
{
    field->setText(L(title));
    UIUtil::setTextAttribute(field, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_font")), Qt::AlignLeft);
}

// A child widget does not paint its palette's window colour unless auto-fill is on, so setting the
// colour alone would change nothing on screen.
void setBackground(QWidget *screen, const QColor &color)
{
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, color);
    screen->setPalette(palette);
    screen->setAutoFillBackground(true);
}

// The panes must all exist. A layer is requested before its colour is written, and `update`
// follows because assigning to the layer's field does not by itself schedule a repaint.
void paintPanes(View *left, std::initializer_list<View *> right, View *categoryPane)
{
    const QColor rightColor = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
    for (View *v : right) {
        v->setWantsLayer(true);
        v->layer()->backgroundColor = rightColor;
        v->update();
    }
    left->setWantsLayer(true);
    left->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color"));
    left->update();
    categoryPane->setWantsLayer(true);
    categoryPane->setLayer(UIUtil::getLayer(
        QRectF(), UIInfo::nsGradualColor(QStringLiteral("detail_junkfile_detail_left_table_gradual"))));
}

} // namespace twopane

TwoPaneResultFrame::~TwoPaneResultFrame() = default;

// Panes come first because the later widgets are their children. `views.itemCell` goes together
// with `views.itemPane`, whose pane is the outline's parent. The wrappers around the handlers
// capture `this`, so the frame has to live as long as its widgets can be clicked.
void TwoPaneResultFrame::buildFrame(QWidget *screen, const Views &views, const Actions &actions)
{
    using namedviews::makeLabel;
    using namedviews::makePanel;
    leftTopCustomView = makePanel(screen, "leftTopCustomView");
    if (views.leftFooter)
        leftBottomCustomView = makePanel(screen, "leftBottomCustomView");
    categoryScrollView = makePanel(screen, "categoryScrollView");
    rightTopCustomView = makePanel(screen, "rightTopCustomView");
    rightBottomCustomView = makePanel(screen, "rightBottomCustomView");
    if (views.rightGap)
        rightGapCustomView = makePanel(screen, "rightGapCustomView");
    if (views.itemPane)
        detailScrollView = makePanel(screen, "detailScrollView");
    // A tick makes the selection the footer's news again.
    const auto ticks = [this](const std::function<void(CheckBtn *)> &box) -> std::function<void(CheckBtn *)> {
        // A missing handler stays an empty function instead of becoming a wrapper around nothing,
        // so `connectClick` can still recognise it and make no connection.
        if (!box)
            return {};
        return [this, box](CheckBtn *b) {
            // This goes before the handler, so that a footer the handler writes is already about
            // the selection and not about the last clean.
            selectionChanged();
            box(b);
        };
    };
    const auto ticksAll = [this](const std::function<void()> &box) -> std::function<void()> {
        if (!box)
            return {};
        return [this, box] {
            selectionChanged();
            box();
        };
    };
    categoryTableView = twopane::makeCategoryTable(categoryScrollView, ticks(actions.categoryBox));
    if (!views.itemCell.isEmpty())
        detailOutlineView = twopane::makeItemOutline(detailScrollView, views.itemCell, ticks(actions.itemBox));

    twopane::makeNavButtons(leftTopCustomView, backBtn, homeBtn, views.navIconSize);
    if (views.logo)
        logoImageView = namedviews::make<ImageView>(leftTopCustomView, "logoImageView");
    featureTextField = makeLabel(leftTopCustomView, "featureTextField");
    if (views.leftHeaderBox) {
        leftCategoryBtn = namedviews::make<CheckBtn>(leftTopCustomView, "leftCategoryBtn");
        leftCategorySelectTextField = makeLabel(leftTopCustomView, "leftCategorySelectTextField");
    }
    rightDetailBtn = namedviews::make<CheckBtn>(rightTopCustomView, "rightDetailBtn");
    rightDetailSelectTextField = makeLabel(rightTopCustomView, "rightDetailSelectTextField");
    searchField = namedviews::make<QLineEdit>(rightTopCustomView, "searchField");
    searchField->setClearButtonEnabled(views.searchClears);
    // A screen without a sort menu still gets a combo box, kept hidden, so `sortBtn` can be placed
    // and connected without a test.
    if (views.sortMenu) {
        sortBtn = views.sortMenu(rightTopCustomView);
    } else {
        sortBtn = namedviews::make<QComboBox>(rightTopCustomView, "sortBtn");
        sortBtn->hide();
    }
    // Runs between the header and the footer's contents. Widgets the hook adds directly to the
    // screen stack below a rule and bar that are made on the screen afterwards.
    if (views.beforeFooter)
        views.beforeFooter();

    QWidget *ruleParent = views.ruleInFooter ? static_cast<QWidget *>(rightBottomCustomView) : screen;
    rightHorizationLine = namedviews::make<QFrame>(ruleParent, "rightHorizationLine");
    rightHorizationLine->setFrameShape(QFrame::HLine);
    rightHorizationLine->setFrameShadow(QFrame::Plain);
    // Siblings stack in creation order, so the moment this is called decides what the bar covers.
    // That is why it is a local function with two possible call points around the size text.
    const auto makeProgress = [&] {
        if (!views.progressName)
            return;
        cleanProgressIndicator = new QProgressBar(ruleParent);
        cleanProgressIndicator->setObjectName(QLatin1String(views.progressName));
        if (views.progressScaled)
            cleanProgressIndicator->setRange(0, kProgressScale);
        cleanProgressIndicator->setTextVisible(false);
        cleanProgressIndicator->hide();
    };
    // In the footer the bar lies over the size text, above the rule.
    if (!views.ruleInFooter)
        makeProgress();
    cleanSizeTextField = makeLabel(rightBottomCustomView, "cleanSizeTextField");
    if (views.ruleInFooter)
        makeProgress();
    twopane::makeActionButton(rightBottomCustomView, cleanBtnBg, cleanBtn, "cleanBtnBg", "cleanBtn");

    // Tests both sides, because `leftCategoryBtn` exists only on some screens and handlers are
    // optional. The screen is the context, so the connections end when it is destroyed.
    const auto connectClick = [screen](QAbstractButton *b, const std::function<void()> &f) {
        if (b && f)
            QObject::connect(b, &QAbstractButton::clicked, screen, f);
    };
    // The header boxes change the selection and get the same wrapper as the row boxes; the clean
    // and navigation handlers are connected as they are.
    connectClick(leftCategoryBtn, ticksAll(actions.leftHeaderBox));
    connectClick(rightDetailBtn, ticksAll(actions.rightHeaderBox));
    connectClick(cleanBtn, actions.clean);
    connectClick(backBtn, actions.back);
    connectClick(homeBtn, actions.home);
    // `textChanged` also fires when code sets the text, so clearing the field from code runs the
    // search handler too. `activated` below fires only for a choice by the user, even when the
    // same item is chosen again.
    if (actions.search)
        QObject::connect(searchField, &QLineEdit::textChanged, screen, actions.search);
    if (actions.sort)
        QObject::connect(sortBtn, &QComboBox::activated, screen, actions.sort);
}

// Returns the width of the right side, so a screen can place its own widgets to match. Sizes are
// held at the minimum: a screen 900 wide with a minimum of 1000 and a left side of 300 is laid out
// for 1000 and returns 700, and the excess runs off the right edge.
int TwoPaneResultFrame::layoutFrame(QWidget *screen, const Metrics &m)
{
    const int w = std::max(screen->width(), m.minWidth);
    const int h = std::max(screen->height(), m.minHeight);
    const int left = m.left;
    const int top = m.top;
    leftTopCustomView->setGeometry(0, 0, left, top);
    backBtn->setGeometry(m.navX, m.navY, m.navSize, m.navSize);
    homeBtn->setGeometry(m.navX + 36, m.navY, m.navSize, m.navSize);
    if (logoImageView)
        logoImageView->setGeometry(left - 50, m.logoY, 36, 36);
    featureTextField->setGeometry(18, m.featureY, left - 36, m.featureHeight);
    // One test covers both widgets, since `buildFrame` makes the box and its label together.
    if (leftCategoryBtn) {
        leftCategoryBtn->setGeometry(18, top - 30, 22, 22);
        leftCategorySelectTextField->setGeometry(48, top - 34, left - 60, 30);
    }
    // The list gives up height only when there is a left footer. With a height of 700, a top of
    // 110 and a footer of 60 it gets 530, without the footer 590.
    const int listHeight = h - top - (leftBottomCustomView ? m.leftFooter : 0);
    categoryScrollView->setGeometry(0, top, left, listHeight);
    // Starts at 0 because the table lies inside the pane just placed; the outline on the right
    // follows the same pattern.
    categoryTableView->setGeometry(0, 0, left, listHeight);
    if (leftBottomCustomView)
        leftBottomCustomView->setGeometry(0, h - m.leftFooter, left, m.leftFooter);

    const int rw = w - left;
    const int bottom = m.bottom;
    rightTopCustomView->setGeometry(left, 0, rw, top);
    searchField->setGeometry(rw - 250, 16, 230, m.searchHeight);
    rightDetailBtn->setGeometry(m.rightBoxX, top - 30, 22, 22);
    rightDetailSelectTextField->setGeometry(m.rightBoxX + 30, top - 34, m.rightLabelWidth, 30);
    sortBtn->setGeometry(rw - 170, top - 34, 150, 28);
    rightHorizationLine->setGeometry(left, top - 1, rw, 1);
    if (cleanProgressIndicator)
        cleanProgressIndicator->setGeometry(left, top - 2, rw, 4);
    if (detailScrollView)
        detailScrollView->setGeometry(left, top, rw, h - top - bottom);
    if (detailOutlineView)
        detailOutlineView->setGeometry(0, 0, rw, h - top - bottom);
    // The line is 80 high, so taking 40 from the middle centres it: a pane 500 high puts it from
    // 210 to 290. The lower bounds keep it inside a very low pane and readable in a narrow one.
    if (emptyTextField)
        emptyTextField->setGeometry(20, std::max(0, (h - top - bottom) / 2 - 40), std::max(100, rw - 40), 80);
    rightBottomCustomView->setGeometry(left, h - bottom, rw, bottom);
    // The text ends 20 points before the plate: for a right side of 700 it runs from 24 to 484 and
    // the plate from 504 to 676. The button sits 6 points inside the plate on all four sides, so
    // changing one of these rectangles means changing the others.
    cleanSizeTextField->setGeometry(24, 18, rw - 240, 36);
    cleanBtnBg->setGeometry(rw - 196, 11, 172, 50);
    cleanBtn->setGeometry(rw - 190, 17, 160, 38);
    if (m_darkTopShadowView)
        m_darkTopShadowView->setGeometry(0, 0, w, 8);
    return rw;
}

// Reads colours, fonts and pictures from the theme and can be repeated when they change. It
// creates no widgets and moves none. `action` is the button's title as the user reads it.
void TwoPaneResultFrame::paintFrame(QWidget *screen, const QString &action)
{
    const QColor right = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
    twopane::paintPanes(leftTopCustomView, {rightBottomCustomView.data(), rightTopCustomView.data()},
                        categoryScrollView);
    if (detailScrollView) {
        detailScrollView->setWantsLayer(true);
        detailScrollView->layer()->backgroundColor = right;
        detailScrollView->update();
    }
    twopane::setBackground(screen, right);
    paintActionButton(action);
    paintRule();
    if (logoImageView)
        logoImageView->setImage(Images::named(QStringLiteral("logo")));
    UIUtil::setTextAttribute(rightDetailSelectTextField,
                             UIInfo::nsMyUI(QStringLiteral("detail_junkfile_right_top_selectall_font")));
    // Without focus of its own, a click on the box leaves the keyboard where it was, for example
    // in the search field.
    rightDetailBtn->setFocusPolicy(Qt::NoFocus);
    twopane::paintNavButtons(backBtn, homeBtn);
}

void TwoPaneResultFrame::paintActionButton(const QString &action)
{
    twopane::paintActionButton(cleanBtnBg, cleanBtn, action);
}

// A plain horizontal line frame is drawn in the palette's `WindowText` colour, so that role
// carries the rule's colour. The rest of the palette is kept.
void TwoPaneResultFrame::paintRule()
{
    QPalette line = rightHorizationLine->palette();
    line.setColor(QPalette::WindowText, UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color")));
    rightHorizationLine->setPalette(line);
}

// `row` counts in the filtered list, the one on screen, so it must come from the table as shown
// now. The result is a copy that stays usable when the list changes. No list, a row of -1 or one
// past the end gives no value.
std::optional<CategoryInfo> TwoPaneResultFrame::shownCategory(const DetailCategoryDD *categories, int row)
{
    if (!categories || row < 0 || row >= categories->filterCategories.size())
        return std::nullopt;
    return categories->filterCategories.at(row);
}

// No value means the sender was not a line edit; an empty string means the search was cleared, and
// callers have to keep the two apart. The box follows the same rule as in `setControlsEnabled`.
std::optional<QString> TwoPaneResultFrame::searchTyped(QObject *sender, bool cleaning)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    if (!field)
        return std::nullopt;
    const QString text = field->text();
    rightDetailBtn->setEnabled(text.isEmpty() && !cleaning);
    return text;
}

void TwoPaneResultFrame::setCleanProgress(double fraction)
{
    // The sum is stored as given and only the bar is clamped: 1.2 is kept as 1.2 while the bar
    // shows 1000.
    m_progressValue = fraction;
    cleanProgressIndicator->setValue(int(std::clamp(fraction, 0.0, 1.0) * kProgressScale));
}

void TwoPaneResultFrame::resetRightHeader(const QString &text)
{
    rightDetailBtn->setState(0);
    rightDetailSelectTextField->setText(text);
    UIUtil::setTextAttribute(rightDetailSelectTextField,
                             UIInfo::nsMyUI(QStringLiteral("detail_junkfile_right_top_selectall_font")));
}

// Takes the state `endClean` needs later: which categories list something now and whether the rule
// is shown. The last clean's outcome is dropped at once, so it can't stand in the footer while a
// new clean runs.
void TwoPaneResultFrame::beginClean()
{
    m_cleaning = true;
    m_told.reset();
    setControlsEnabled(false);
    m_listedBeforeClean.clear();
    // Only categories with items are noted. One that is empty already can't be emptied by this
    // clean and must not be reported as if it had been.
    for (const CategoryInfo &category : listedCategories())
        if (!category.details.isEmpty())
            m_listedBeforeClean.insert(category.finder);
    setCleanProgress(0);
    if (cleanProgressIndicator)
        cleanProgressIndicator->show();
    // A screen that shows no rule gets none back at the end.
    m_ruleShown = !rightHorizationLine->isHidden();
    // Hidden only after its state is saved. `isHidden` tells the rule's own flag, so the answer is
    // right even while the screen itself is not on display.
    rightHorizationLine->hide();
}

// Shares add up: three calls with 0.25 bring the bar to 750 of 1000. A share that arrives when no
// clean is running is ignored.
void TwoPaneResultFrame::advanceClean(double share)
{
    if (m_cleaning && cleanProgressIndicator)
        setCleanProgress(m_progressValue + share);
}

void TwoPaneResultFrame::endClean(const CleanOutcome &outcome, const QStringList &more)
{
    // Must come first, while `m_cleaning` is still set, because it does nothing otherwise.
    noteWhatTheCleanEmptied(outcome, more);
    m_ending = true;
    if (cleanProgressIndicator)
        cleanProgressIndicator->hide();
    setCleanProgress(0);
    rightHorizationLine->setVisible(m_ruleShown);
    tellOutcome(outcome, more);
    // The flags are cleared and the controls enabled only after `tellOutcome` has returned, so the
    // footer and any dialog are dealt with while the clean still counts as running.
    m_ending = false;
    m_cleaning = false;
    setControlsEnabled(true);
}

// The lists are disabled along with the buttons, so ticks can't be changed by hand during a clean.
// Widgets that a screen was built without are skipped.
void TwoPaneResultFrame::setControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{cleanBtn, categoryTableView, detailOutlineView, leftCategoryBtn,
                                                       searchField, sortBtn, backBtn, homeBtn})
        if (w)
            w->setEnabled(enabled);
    // The item header works on a whole category, which a search hides part of.
    rightDetailBtn->setEnabled(enabled && searchField->text().isEmpty());
}

void TwoPaneResultFrame::tellOutcome(const CleanOutcome &outcome, const QStringList &more)
{
    const std::optional<qint64> feature = footerFeature();
    // Stores the feature and its scan count with the figures, so `showFooter` can tell later
    // whether they still apply. The 0 stored without a feature is not compared with anything.
    m_told = ToldOutcome{outcome.freed, outcome.erased, feature, feature ? Service::ScanStatus::starts(*feature) : 0};
    // No writer is needed here: the outcome has just been set, so the footer shows that.
    showFooter({});
    // "Cleaned" alone would hide what stayed: say what and why.
    const QStringList notes = more + outcome.notes();
    if (!notes.isEmpty())
        UIUtil::dialogAlert(L(QStringLiteral("Not everything was cleaned")), notes.join(QLatin1Char('\n')));
}

// Decides between the last clean's outcome and the selection. An outcome told at 3 scan starts
// gives way once the count is 4 or the screen shows another feature; then `writeSelection` fills
// the footer, if there is one. An outcome without a feature does not expire here. Screens can
// therefore call this for every refresh without wiping the outcome too early.
void TwoPaneResultFrame::showFooter(const std::function<void()> &writeSelection)
{
    if (m_told && m_told->feature
        && (m_told->feature != footerFeature() || Service::ScanStatus::starts(*m_told->feature) != m_told->scans))
        m_told.reset();
    if (!m_told) {
        if (writeSelection)
            writeSelection();
        return;
    }
    if (cleanSizeTextField)
        cleanSizeTextField->show();
    // An erased row frees nothing the disk sees (the database keeps its
    // pages): "Cleaned Zero KB" alone would read as nothing done.
    if (m_told->erased > 0)
        showFooterText(L(QStringLiteral("Erased %1 trace(s), %2 freed"))
                           .arg(QString::number(m_told->erased), ByteCount::string(m_told->freed)));
    else
        showFooterText(L(QStringLiteral("Cleaned")) + QLatin1Char(' ') + ByteCount::string(m_told->freed));
}

// A reason given in `why` is shown even during a search; only the general line gives way to the
// search. A screen without an item pane shows nothing.
void TwoPaneResultFrame::showEmptyLine(const QString &why)
{
    // Empty panes alone would look like a failure: one line says why.
    QWidget *pane = detailScrollView;
    if (!pane)
        return;
    // A search that left the list empty is said by the list itself.
    if (why.isEmpty() && searchField && !searchField->text().isEmpty()) {
        hideEmptyLine();
        return;
    }
    emptyline::show(emptyTextField, pane,
                    why.isEmpty() ? L(QStringLiteral("There is nothing in this category.")) : why);
}

void TwoPaneResultFrame::hideEmptyLine()
{
    emptyline::hide(emptyTextField);
}

// Compares the categories noted by `beginClean` with those that list items now. If 1, 2 and 3 had
// items and only 2 still does, 1 and 3 count as emptied. This relies on `listedCategories` already
// giving the state after the clean.
void TwoPaneResultFrame::noteWhatTheCleanEmptied(const CleanOutcome &outcome, const QStringList &more)
{
    if (!m_cleaning)
        return;
    // What listed items at the start and lists none now, the clean emptied.
    if (m_emptiedAtScans != scansStarted()) {
        // The record grows over several cleans after one scan and starts afresh when the scan
        // count has changed, since a new scan fills the lists anew.
        m_emptiedByClean.clear();
        m_emptiedLeavingSome.clear();
    }
    m_emptiedAtScans = scansStarted();
    // The lines the end tells of what stayed are the fact that something did.
    const bool leftSome = !more.isEmpty() || !outcome.notes().isEmpty();
    QSet<qint64> stillListed;
    for (const CategoryInfo &category : listedCategories())
        if (!category.details.isEmpty())
            stillListed.insert(category.finder);
    for (const qint64 finder : std::as_const(m_listedBeforeClean)) {
        if (stillListed.contains(finder))
            continue;
        m_emptiedByClean.insert(finder);
        // The notes are not tied to a category here, so when something stayed, every category
        // emptied by this clean is marked as leaving some.
        if (leftSome)
            m_emptiedLeavingSome.insert(finder);
    }
    m_listedBeforeClean.clear();
}

// A screen without a feature gives no value, and two missing values compare equal, so its record
// is not outdated by scans.
std::optional<quint64> TwoPaneResultFrame::scansStarted() const
{
    const std::optional<qint64> feature = footerFeature();
    return feature ? std::optional<quint64>(Service::ScanStatus::starts(*feature)) : std::nullopt;
}

// Holds only for the scan the clean worked on. After another scan starts the answer is no, even
// though the set is cleared only at the next clean.
bool TwoPaneResultFrame::emptiedByClean(qint64 finder) const
{
    return m_emptiedAtScans == scansStarted() && m_emptiedByClean.contains(finder);
}

bool TwoPaneResultFrame::anyEmptiedByClean() const
{
    return m_emptiedAtScans == scansStarted() && !m_emptiedByClean.isEmpty();
}

// With a finder the answer is about that category, without one about the whole screen. An outdated
// record gives the "everything was cleaned" wording, so ask `emptiedByClean` or
// `anyEmptiedByClean` first, as `showEmptyCategoryLine` does.
QString TwoPaneResultFrame::nothingLeftLine(std::optional<qint64> finder) const
{
    const bool current = m_emptiedAtScans == scansStarted();
    const bool leftSome =
        current && (finder ? m_emptiedLeavingSome.contains(*finder) : !m_emptiedLeavingSome.isEmpty());
    if (leftSome)
        return L(QStringLiteral("Nothing is listed here any more, but not everything was cleaned: the clean's end told "
                                "what stayed and why."));
    return L(QStringLiteral("Nothing is left here: everything listed was cleaned."));
}

// The reasons are tried from the most specific to the most general: roots left out by the scan,
// then a clean that emptied the category, then the plain line. With no category, or one that has
// items, it returns without touching a line already shown; taking that away is up to the caller.
void TwoPaneResultFrame::showEmptyCategoryLine(const std::optional<CategoryInfo> &current)
{
    if (!current || !current->details.isEmpty())
        return;
    // A root the scan left for a view on its way was never looked into:
    // "nothing" would hide it.
    QStringList left;
    for (const LeftInView &root : current->leftInViews)
        left << CleanOutcome::inViewNote(root);
    if (!left.isEmpty())
        showEmptyLine(left.join(QLatin1Char('\n')));
    // A category the scan found empty never held anything to clean.
    else if (emptiedByClean(current->finder))
        showEmptyLine(nothingLeftLine(current->finder));
    else
        showEmptyLine();
}

// Right alignment puts the text next to the action button, and the attributes are applied again
// with each new text.
void TwoPaneResultFrame::showFooterText(const QString &text)
{
    cleanSizeTextField->setText(text);
    UIUtil::setTextAttribute(cleanSizeTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_size_textfiled_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
}
