#pragma once

#include "core/CleanWindowControllerProtocol.h"
#include "ui/clean/CleanSelection.h"
#include "ui/shell/LanguageObserver.h"
#include "ui/shell/ViewController.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class CheckBtn;
class OutlineView;
class QComboBox;
class QLabel;
class QLineEdit;
class TableView;
class WindowController;

// The base of every screen of a cleaning feature window (its root screen,
// top bar, scan and result screens). It owns the screen table, the screen
// status, the link to the feature window (`windowDelegate`), the language
// observation while the screen is shown, the way back to the main window,
// the sort menu's two-way title map, and the result screens' check-box
// rules and size labels (the rules themselves are CleanSelection's).
class CleanSuperViewController : public ViewController
{
    Q_OBJECT
public:
    explicit CleanSuperViewController(QWidget *parent = nullptr);
    ~CleanSuperViewController() override;

    // The status of a feature window's screens; its raw value is the
    // suffix of a screen-table key. Only `scan` and `detail` select a tab.
    enum class statusEnum { scan, scanning, scanDone, detail, cleanning, cleanDone };
    static QString rawValue(statusEnum status);

    // Feature title followed by a status raw value -> tab of the feature
    // window: 0 ScanViewController, 1 SystemJunkDetailViewController,
    // 4 ConcisionScanViewController, 5 DuplicateDetailViewController,
    // 6 LargeAndOldFileDetailViewController, 7 SimilarDetailViewController.
    static const QHash<QString, int> &ViewDictionary();
    // The tab of `title` + raw value; a missing key stops the program.
    static int tabFor(const QString &title, statusEnum status);

    // The feature window showing this screen. The root screen's is set by
    // the window; the other screens reach it through their tab controller
    // (see featureWindow()).
    CleanWindowControllerProtocol *windowDelegate = nullptr;
    // Current screen status per feature title (the root screen's is the one
    // the window's screens write).
    QHash<QString, statusEnum> viewStatus;
    // Sort-menu titles: every text a menu item has shown -> its English
    // title, and every English title -> its text in the current language.
    QHash<QString, QString> popUpItemName;

    // This screen's `windowDelegate`, else the window reached through its
    // parent tab controller's root screen; null when there is none.
    CleanWindowControllerProtocol *featureWindow() const;

    void viewWillAppear() override;
    void viewDidDisappear() override;
    // The language-change handler: SwitchLanguage() of a screen that
    // implements SwitchLanguageProtocol, nothing otherwise.
    void SwitchLanguage(const QVariantMap &notification);
    int languageRegistrations() const { return m_language.count(); }

    // Closes `window` (when given) and shows the main window, making it
    // from its scene when there is none yet.
    static void backToMainWindow(QWidget *window);
    static void backToMainWindow(WindowController *featureWindow);
    // Slides back to the scan screen of the feature of `windowDelegate`.
    void backToScanScreen();

    // Localises the sort menu's items and records their titles both ways
    // in `itemName`.
    static void setSortTitle(QComboBox *sortPopBtn, QHash<QString, QString> &itemName);
    // Placeholder "Search" and the themed border of the search field.
    static void setSearchTitle(QLineEdit *search);
    // The sort menu in the theme's "sortby_button_font".
    static void setPopup(QComboBox *popUpButton);

    // --- check boxes (the screens reload their lists afterwards) ---
    // The box that sent a click; `normalised`: a mixed box turns on, as a
    // click never writes the mixed state.
    static CheckBtn *clickedBox(QObject *sender, bool normalised = true);
    // The box normalised (mixed -> on); its table row, stored in
    // `currentCategoryIndex` too.
    int getAndUpdatLeftState(CheckBtn *cb, TableView *cateTableView, int &currentCategoryIndex);
    // A category box: the category of the clicked row (of the feature's own
    // order, or of `filterCategory` / the feature's order when the second
    // form is given nothing) takes the box's state with all its records.
    void leftCategoryClickState(TableView *cateTableView, CheckBtn *cb, int &currentCategoryIndex);
    void leftCategoryClickState(TableView *cateTableView, CheckBtn *cb, int &currentCategoryIndex,
                                const std::optional<QList<CategoryInfo>> &filterCategory);
    void leftCategoryClickUpdateInfo(int row, CheckBtn *cb);
    void leftCategoryClickUpdateInfo(int row, CheckBtn *cb, const std::optional<QList<CategoryInfo>> &filterCategory);
    // An item or child box of the outline; `currentCategoryIndex` is the
    // category position of the shown category.
    void rightDetailClickState(OutlineView *detailOutlineView, CheckBtn *cb, qint64 currentCategoryIndex);
    // The item header (already normalised): every item of the category.
    void rightDetailClickUpdateInfo(CheckBtn *cb, qint64 categoryFinder, OutlineView *detailOutlineView);
    // The header boxes of a result screen: a mixed box turns on, then the
    // left one marks every category, the right one every item of the
    // category at `categoryFinder` (none when it is negative).
    void leftHeaderBoxClicked(CheckBtn *cb);
    void rightHeaderBoxClicked(CheckBtn *cb, qint64 categoryFinder, OutlineView *detailOutlineView);
    void updateLaftSelectAll(CheckBtn *leftSelectAllBtn, QLabel *leftSelectTextFiled);
    void updateRightSelectAll(CheckBtn *rightSelectAllBtn, QLabel *rightSelectTextFiled, qint64 cateFinder);

    // --- duplicate-screen rules (writes go to the all-files category) ---
    int duplicateLeftCategoryClickState(TableView *cateTableView, CheckBtn *cb, int &currentCategoryIndex,
                                        qint64 allTitleCategoryIndex, const QList<CategoryInfo> *shownCategories);
    void duplicateLeftCategoryClickUpdateInfo(qint64 currentCategoryFinder, CheckBtn *cb, qint64 allTitleCategoryIndex,
                                              const std::optional<QList<DetailInfoRef>> &filterCategory);
    void duplicateRightDetailClickState(OutlineView *detailOutlineView, CheckBtn *cb, qint64 allTitleCategoryIndex);
    void duplicateRightDetailClickUpdateInfo(CheckBtn *cb, qint64 currentCategoryFinder, qint64 allCategoryFinder,
                                             OutlineView *detailOutlineView);
    void duplicateUpdateLeftCategoryState();

    // --- category states and size sums (CleanSelection's, for the screens) ---
    QList<CategoryInfo> updateLeftCategoryState(const QList<CategoryInfo> &finishCategory);
    QList<CategoryInfo> duplicateUpdateLeftCategoryState(const QList<CategoryInfo> &finishCategory);
    qint64 getTotalSizeInCategory(const QList<CategoryInfo> &category);
    CleanSelection::SizeAndCount getTotalSizeAndFileNumberInCategory(const QList<CategoryInfo> &category);
    CleanSelection::SizeAndCount getSelectSizeInCategory(const QList<CategoryInfo> &category);
    CleanSelection::SizeAndCount getDuplicateSelectSizeTextField(const QList<CategoryInfo> &category);
    CleanSelection::SizeAndCount getLargeAndOldFilesInCategory(const QList<CategoryInfo> &category);
    CleanSelection::SizeAndCount getTotalSizeInLargeAndOldFilesCategory(const QList<CategoryInfo> &oldCategory,
                                                                        const QList<CategoryInfo> &newCategory);
    // The "Selection" label under a list, right-aligned in the theme's look.
    void updateSelectSizeTextFieldInCategory(const QList<CategoryInfo> &category, QLabel *updateTextField);
    void updateDuplicateSelectSizeTextFieldInCategory(const QList<CategoryInfo> &category, QLabel *updateTextField);
    void updateLargeAndOldFileSelectSizeTextFieldInCategory(const QList<CategoryInfo> &category,
                                                            QLabel *updateTextField);

    // The 8-point shadow strip along the top edge in the dark appearance:
    // made in the slot on first dark use, shown and raised; hidden in light.
    void setDrakTopShadowView(QPointer<QWidget> &darkTopShadowView);
    // The same for any screen or page; the strip keeps the frame it was made with.
    static void applyDarkTopShadow(QWidget *screen, QPointer<QWidget> &darkTopShadowView);

protected:
    // The window's categories, changed by `change` and stored back; false
    // (and nothing changed) without a window or feature record.
    bool changeCategories(const std::function<void(QList<CategoryInfo> &)> &change);
    // After a clean: the feature of `windowDelegate` keeps what the clean
    // left, its marks set again per item, or per duplicate set.
    enum class CleanedMarks { perItem, perSet };
    void keepCleanedCategories(const QList<CategoryInfo> &left, CleanedMarks marks = CleanedMarks::perItem);
    QList<CategoryInfo> windowCategories() const;

private:
    // An outline box: normalised, then `write` gets the window's categories,
    // the clicked record and its item (null for an item).
    void outlineBoxClicked(
        OutlineView *outline, CheckBtn *cb,
        const std::function<void(QList<CategoryInfo> &, const DetailInfoRef &, const DetailInfoRef &)> &write);

    LanguageObserver m_language;
};
