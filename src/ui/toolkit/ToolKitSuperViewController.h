#pragma once

#include "core/CleanWindowControllerProtocol.h"
#include "ui/shell/LanguageObserver.h"
#include "ui/shell/TabViewController.h"
#include "ui/shell/ViewController.h"
#include "ui/toolkit/ToolKitSelection.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class CheckBtn;
class HomeBackView;
class NewBackBtnView;
class OutlineView;
class QAbstractItemView;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class ToolKitBottomViewTabViewController;
class ToolKitRootViewController;

// The base of every screen of a toolkit window (its root screen, top bar
// and each tool's screens). It owns the screen table, the screen status,
// the link to the window (`windowDelegate`), the language observation while
// the screen is shown, the shared styling of lists, sort menus and search
// fields, the way back to the main window, and the list headers and size
// labels (the rules themselves are ToolKitSelection's).
//
// A tool's screen derives from it, is registered for its table key with
// ToolKitBottomViewTabViewController::registerScreen, reaches its window
// with toolkitWindow() and moves to another of its screens with
// showScreen().
class ToolKitSuperViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ToolKitSuperViewController(QWidget *parent = nullptr);
    ~ToolKitSuperViewController() override;

    // A toolkit screen's status; its raw value ends a screen-table key.
    enum class statusEnum { overview, hideHideView, rootView, detail, watchFile };
    static QString rawValue(statusEnum status);
    // The status of a raw value, matched exactly; none for anything else.
    static std::optional<statusEnum> status(const QString &rawValue);

    // Feature title followed by a status raw value -> tab of the toolkit
    // window (fifteen keys over the eight tools).
    static const QHash<QString, int> &ViewDictionary();
    // The tab of `title` + raw value; a missing key stops the program.
    static int tabFor(const QString &title, statusEnum status);

    // The window showing this screen: the root screen's is set by the
    // window; the others reach it with toolkitWindow().
    ToolKitWindowProtocol *windowDelegate = nullptr;
    // Current screen status per feature title (the root screen's counts).
    QHash<QString, statusEnum> viewStatus;
    // Sort-menu titles both ways (see setSortTitle).
    QHash<QString, QString> popUpItemName;

    // This screen's `windowDelegate`, else the window of its tab
    // controller's root screen; null when there is none.
    ToolKitWindowProtocol *toolkitWindow() const;
    // The tab controller this screen is a tab of, and its root screen.
    ToolKitBottomViewTabViewController *tabController() const;
    ToolKitRootViewController *rootScreen() const;
    // Moves the window to this feature's screen of `status`: records the
    // status in the root screen, then switches from the shown tab. False
    // (and nothing done) outside a toolkit window.
    bool showScreen(statusEnum status, TabViewController::Transition option);
    // showScreen() when this screen is a tab of a toolkit window whose
    // feature has a screen of `status`; false, and nothing done, otherwise.
    bool showScreenIfAny(statusEnum status, TabViewController::Transition option);

    void viewWillAppear() override;
    void viewDidDisappear() override;
    // The language-change handler: SwitchLanguage() of a screen that
    // implements SwitchLanguageProtocol, nothing otherwise.
    void SwitchLanguage(const QVariantMap &notification);
    int languageRegistrations() const { return m_language.count(); }

    // --- styling shared by the tools' screens ---
    // A clear list on the light grey (243) of its scroll area.
    static void setTableView(QAbstractItemView *tableViews, QWidget *tableScrollView = nullptr);
    // A new, not yet shown chooser with these settings; hidden files are not shown.
    static QFileDialog *getOpenPanel(bool canChooseFiles, bool canChooseDirectories, bool allowsMultipleSelection,
                                     QWidget *parent = nullptr);
    void setDrakTopShadowView(QPointer<QWidget> &darkTopShadowView);
    // A lone "Home", icon only, wired to `onClick`.
    HomeBackView *makeHomeButton(QWidget *parent, const char *name, const std::function<void()> &onClick);
    // A detail screen's back and home, icons only, wired to its actions.
    void makeNavButtons(QWidget *parent, QPointer<NewBackBtnView> &back, QPointer<HomeBackView> &home,
                        const std::function<void()> &onBack, const std::function<void()> &onHome);
    // Their frames in the screen's top-left corner.
    static void placeNavButtons(QWidget *back, QWidget *home);
    static void setPopup(QComboBox *popUpButton);
    static void setSortTitle(QComboBox *sortPopBtn, QHash<QString, QString> &itemName);
    static void setSearchTitle(QLineEdit *search);
    // Closes `window` (when given) and shows the main window, making it
    // from its scene when there is none yet.
    static void backToMainWindow(QWidget *window);

    // --- list headers, marks and sizes ---
    // `categorys` when not empty, else the window's categories.
    void updateRightSelectAll(CheckBtn *rightSelectAllBtn, QLabel *rightSelectTextFiled, qint64 cateFinder,
                              const QList<CategoryInfo> &categorys = {});
    void updateLaftSelectAll(CheckBtn *leftSelectAllBtn, QLabel *leftSelectTextFiled,
                             const QList<CategoryInfo> &categorys = {});
    // The item header clicked: every item and child of the window's
    // category at `categoryFinder` takes the box's state.
    void rightDetailClickUpdateInfo(CheckBtn *cb, qint64 categoryFinder, OutlineView *detailOutlineView = nullptr);
    static QList<CategoryInfo> updateLeftCategoryState(const QList<CategoryInfo> &finishCategory);
    // The "Selection" label under a list, right-aligned in the theme's look.
    static void updateSelectSizeTextFieldInCategory(const QList<CategoryInfo> &category, QLabel *updateTextField);
    static void writeSelectionSize(qint64 size, QLabel *updateTextField);

protected:
    QList<CategoryInfo> windowCategories() const;

private:
    LanguageObserver m_language;
};
