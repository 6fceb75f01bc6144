#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "engines/clean/CleanOutcome.h"
#include "ui/kit/Layer.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class BtnView;
class CheckBtn;
class DetailCategoryDD;
class HomeBackView;
class ImageView;
class NewBackBtnView;
class QColor;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QObject;
class QProgressBar;
class QWidget;
class View;

// The frame of the two-pane result screens: a list of categories on the
// left under the feature's title and its select-all box, the current
// category's items (or a pane) on the right under their own box, a search
// and a sort menu, and a footer with the selection's size and the action
// button; a rule under the right header that a progress bar replaces
// while a clean runs. A screen inherits the outlets, builds the views it
// shows and keeps its data sources, rows and clean call. Outlets a screen
// does not show stay empty.
class TwoPaneResultFrame
{
public:
    // Outlets.
    QPointer<View> leftTopCustomView;
    QPointer<View> leftBottomCustomView;
    QPointer<View> categoryScrollView;
    QPointer<View> rightTopCustomView;
    QPointer<View> rightBottomCustomView;
    QPointer<View> rightGapCustomView;
    QPointer<View> detailScrollView;
    QPointer<TableView> categoryTableView;
    QPointer<OutlineView> detailOutlineView;
    QPointer<NewBackBtnView> backBtn;
    QPointer<HomeBackView> homeBtn;
    QPointer<ImageView> logoImageView;
    QPointer<QLabel> featureTextField;
    QPointer<CheckBtn> leftCategoryBtn;
    QPointer<QLabel> leftCategorySelectTextField;
    QPointer<CheckBtn> rightDetailBtn;
    QPointer<QLabel> rightDetailSelectTextField;
    QPointer<QLineEdit> searchField;
    QPointer<QComboBox> sortBtn;
    QPointer<QFrame> rightHorizationLine;
    QPointer<QProgressBar> cleanProgressIndicator;
    QPointer<QLabel> cleanSizeTextField;
    QPointer<View> cleanBtnBg;
    QPointer<BtnView> cleanBtn;
    // One line over the item pane when it lists nothing, saying why.
    QPointer<QLabel> emptyTextField;

    // From the start of a clean until its end was told.
    bool isCleaning() const { return m_cleaning; }
    // From the start of a clean until its bar gave way to the outcome (an
    // alert of what stayed may still be open): a restyle shows the bar then.
    bool showsCleanBar() const { return m_cleaning && !m_ending; }
    // The bar moves on by a share of the clean (the shares add up to 1).
    void advanceClean(double share);
    // A tick changed the selection: the footer tells it from now on.
    void selectionChanged() { m_told.reset(); }

    // What a screen's boxes, buttons, search and menu call.
    struct Actions {
        std::function<void(CheckBtn *)> categoryBox; // a category row's box
        std::function<void(CheckBtn *)> itemBox;     // an item row's box
        std::function<void()> leftHeaderBox, rightHeaderBox, clean, back, home, search, sort;
    };

    // Which views a screen shows, in the order they are made (the order
    // also stacks and focuses them).
    struct Views {
        bool leftFooter = true; // leftBottomCustomView
        bool itemPane = true;   // detailScrollView
        bool rightGap = false;  // rightGapCustomView, after the footer panel
        QString itemCell;       // the item outline's row cell; none: the screen makes its own
        int navIconSize = 24;   // back and home
        bool logo = true;
        bool leftHeaderBox = true;
        bool searchClears = true;
        QComboBox *(*sortMenu)(QWidget *parent) = nullptr;   // none: a hidden plain menu
        std::function<void()> beforeFooter;                  // what the screen puts before the rule
        bool ruleInFooter = false;                           // rule and progress in the footer panel
        const char *progressName = "cleanProgressIndicator"; // none: no progress bar
        bool progressScaled = true;                          // fractions 0 to 1, else 0 to 100
    };

    // Where the views go; the defaults are the junk result screen's.
    struct Metrics {
        int minWidth = 720, minHeight = 400;
        int left = 330, top = 124, bottom = 72, leftFooter = 16;
        int navY = 14, navSize = 32, navX = 14;
        int logoY = 12;
        int featureY = 52, featureHeight = 32;
        int rightBoxX = 26, rightLabelWidth = 220;
        int searchHeight = 28;
    };

protected:
    virtual ~TwoPaneResultFrame();

    void buildFrame(QWidget *screen, const Views &views, const Actions &actions);
    // Lays out every view built; returns the right pane's width.
    int layoutFrame(QWidget *screen, const Metrics &m);
    // The theme's colours, the action button's plate and face, the rule,
    // back and home, the item header's font. `action` titles the button.
    void paintFrame(QWidget *screen, const QString &action);
    // The action button's plate and face alone.
    void paintActionButton(const QString &action);
    // The rule under the right header in the left pane's colour.
    void paintRule();
    // The progress bar at a fraction of the clean (clamped to 0..1).
    void setCleanProgress(double fraction);
    // The item header off and reading `text`.
    void resetRightHeader(const QString &text);
    // The start of a clean: the controls off, the bar at 0 in place of the rule.
    void beginClean();
    // The end of a clean, once, on the main queue, after the screen has put
    // what it left in the lists: the rule back in place of the bar, the
    // outcome told, then the controls back.
    void endClean(const CleanOutcome &outcome, const QStringList &more = {});
    // What a clean turns off and its end turns on again: the frame's boxes,
    // lists, search, menu, action and ways back (the item header also
    // follows the search); a screen adds its own.
    virtual void setControlsEnabled(bool enabled);
    // The end of a clean, told the same way on every result screen:
    // "Cleaned" and the bytes that left the disk in the footer and, when
    // anything stayed, one alert saying what and why (`more`: the screen's
    // own lines, before the outcome's).
    void tellOutcome(const CleanOutcome &outcome, const QStringList &more = {});
    // The footer: the last clean's outcome while it stands, else the
    // selection `writeSelection` writes. An outcome stands until the next
    // clean, a scan of the feature shown or a tick (the selection is news
    // then): a new appearance, a language or a return to the screen keep it.
    void showFooter(const std::function<void()> &writeSelection);
    // The feature whose scans end what the footer tells, if any.
    virtual std::optional<qint64> footerFeature() const { return std::nullopt; }
    // The line over the item pane reads `why` (the screen's reason: nothing
    // at all is listed), or, with no reason, what an empty list means here.
    void showEmptyLine(const QString &why = QString());
    void hideEmptyLine();
    // The line over the empty item list of the category shown: that nothing
    // is left when a clean emptied it, else that it holds nothing (the scan
    // found it empty). Nothing when it lists items.
    void showEmptyCategoryLine(const std::optional<CategoryInfo> &current);
    // The line over a list a clean emptied (`finder`; none: every category
    // it listed): that everything listed was cleaned only when the clean
    // left nothing. What it left may fall out of the list all the same (a
    // set whose kept copy changed is no set any more).
    QString nothingLeftLine(std::optional<qint64> finder = std::nullopt) const;
    // Whether a clean emptied the category `finder`, or any, since the last
    // scan of the feature.
    bool emptiedByClean(qint64 finder) const;
    bool anyEmptiedByClean() const;
    // The categories a clean works on, as the screen lists them.
    virtual QList<CategoryInfo> listedCategories() const { return {}; }
    // Once the window holds what a clean left, before the lists show it:
    // which categories it emptied, and whether it left anything (`more`: the
    // screen's own lines on what stayed). endClean does it when not done yet.
    void noteWhatTheCleanEmptied(const CleanOutcome &outcome, const QStringList &more = {});
    // The category at `row` of those `categories` shows, if any.
    static std::optional<CategoryInfo> shownCategory(const DetailCategoryDD *categories, int row);
    // The text of a search typed in `sender` (none: not a search field). The
    // item header works on a whole category, which a search hides part of:
    // it is off while a search narrows the list or a clean runs.
    std::optional<QString> searchTyped(QObject *sender, bool cleaning);
    // The item list empty, its data source (if any) searching for `keyword`.
    template <class ItemDD>
    void clearItems(ItemDD *items, const QString &keyword = QString())
    {
        showItems(items, {});
        if (items)
            items->filterDetails(keyword);
    }
    // The item list shows `details`, through its data source when it has one.
    template <class ItemDD>
    void showItems(ItemDD *items, const QList<DetailInfoRef> &details)
    {
        if (items)
            items->reloadDetails(details);
        detailOutlineView->reloadData();
        if (details.isEmpty())
            showEmptyLine();
        else
            hideEmptyLine();
    }

    QPointer<QWidget> m_darkTopShadowView;
    double m_progressValue = 0;

private:
    void showFooterText(const QString &text);

    // What the footer tells of the last clean, and the scans started before it.
    struct ToldOutcome {
        qint64 freed = 0;
        int erased = 0;
        std::optional<qint64> feature;
        quint64 scans = 0; // the feature's scans started before the tell
    };
    std::optional<ToldOutcome> m_told;
    // Categories that listed items when the clean started; those a clean
    // emptied, those of them a clean emptied while it left items, and the
    // scans of the feature started before it did.
    QSet<qint64> m_listedBeforeClean;
    QSet<qint64> m_emptiedByClean;
    QSet<qint64> m_emptiedLeavingSome;
    std::optional<quint64> m_emptiedAtScans;
    // The feature's scans started, when it has any.
    std::optional<quint64> scansStarted() const;
    bool m_cleaning = false;
    bool m_ending = false; // endClean is telling the outcome
    bool m_ruleShown = true;
};

// The frame's helpers, for screens whose frame differs.
namespace twopane {

// The category list (its rows' boxes go to `categoryBox`) and the item
// list whose rows are item cells registered under `cellName`.
TableView *makeCategoryTable(QWidget *parent, std::function<void(CheckBtn *box)> categoryBox);
OutlineView *makeItemOutline(QWidget *parent, const QString &cellName, std::function<void(CheckBtn *box)> itemBox);
// Back and home, icons only.
void makeNavButtons(QWidget *parent, QPointer<NewBackBtnView> &back, QPointer<HomeBackView> &home, int iconSize = 24);
void paintNavButtons(NewBackBtnView *back, HomeBackView *home);
// An action button (title only) on its plate.
void makeActionButton(QWidget *parent, QPointer<View> &plate, QPointer<BtnView> &button, const char *plateName,
                      const char *buttonName);
void paintActionButton(View *plate, BtnView *button, const QString &title);
// The plate's and the face's gradients alone.
void paintActionPlate(View *plate, BtnView *button);
// The theme's gradient `gradualKey` from left to right, in round corners.
GradientLayer roundGradient(const QString &gradualKey, int cornerRadius);
// The feature's title, translated, in the title font.
void showFeatureTitle(QLabel *field, const QString &title);
// Fills the screen's background with one colour.
void setBackground(QWidget *screen, const QColor &color);
// The left pane's colour on `left`, the right pane's on each of `right`;
// the category pane's gradient.
void paintPanes(View *left, std::initializer_list<View *> right, View *categoryPane);

// Rows of `Cell` under `cellName` in the category list `table`; their
// boxes go to `categoryBox`.
template <class Cell>
void registerCategoryCells(TableView *table, const QString &cellName, std::function<void(CheckBtn *box)> categoryBox)
{
    table->registerCellView(cellName, [table, categoryBox] {
        auto *cell = new Cell;
        QObject::connect(cell->stateBtn, &QAbstractButton::clicked, table,
                         [categoryBox, box = cell->stateBtn] { categoryBox(box); });
        return cell;
    });
}

// The category list's data source, made as `DD(args...)` when it has none
// yet; a row selected there goes to `clicked`.
template <class DD, class Source, class... Args>
void attachCategories(TableView *list, Source *&source, std::function<void(int row)> clicked, Args &&...args)
{
    if (source)
        return;
    auto *made = new DD(std::forward<Args>(args)...);
    made->categoryClickEvent = std::move(clicked);
    source = made;
    list->setDataSource(made);
}

// The item list's data source, made as `DD(args...)` when it has none yet.
template <class DD, class Source, class... Args>
void attachItems(OutlineView *list, Source *&source, Args &&...args)
{
    if (source)
        return;
    source = new DD(std::forward<Args>(args)...);
    list->setDataSource(source);
}

} // namespace twopane
