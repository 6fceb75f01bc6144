#pragma once

#include "engines/clean/CleanServiceProtocol.h"
#include "privileged/HelperFailure.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <memory>
#include <optional>

class UninstallerDetailCategoryDD;
class UninstallerDetailDetailDD;

// The two-pane list of the uninstaller, shared by its result page and the
// leftovers window: applications on the left, the chosen application's
// files on the right, three-state boxes at every level, one search term
// for both lists, a sort menu for the files, and "Clean", which hands every
// checked file to the clean engine and shows what really went away.
//
// Where the list lives is the subclass's: the result page keeps it in its
// window's feature record, the leftovers window in its window controller.
// From "Confirm" until the clean's finish has rebuilt the lists, every
// control is disabled: the records are the clean engine's meanwhile.
class UninstallerListViewController : public RelayoutOnResize<ToolKitSuperViewController>,
                                      public TwoPaneResultFrame,
                                      public DetailCategoryDDProtocol,
                                      public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit UninstallerListViewController(QWidget *parent = nullptr);
    ~UninstallerListViewController() override;

    UninstallerDetailCategoryDD *categoryTableDD = nullptr;
    UninstallerDetailDetailDD *detailOutlineDD = nullptr;

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    // The list shown and cleaned, and where it is written back.
    virtual QList<CategoryInfo> listCategories() const = 0;
    virtual void setListCategories(const QList<CategoryInfo> &categories) = 0;
    // The module index the clean files its helper request under.
    virtual qint64 cleanFeatureIndex() const { return 0; }

    virtual void setView();
    virtual void initData();
    void reloadCategoryTableView();
    void reloadDetailOutlineView();
    void reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details);
    void leftCategoryClickAction(QObject *sender);
    void rightDetailClickAction(QObject *sender);
    void leftCategoryAction(QObject *sender);
    void rightDetailAction(QObject *sender);
    void searchKeyAction(QObject *sender);
    void sortByAction(QObject *sender);
    void cleanAction();

    // The end of a clean on the main queue (see MainQueueCleanReceiver).
    void finishClean(CleanOutcome outcome);

    double cleanProgressValue() const { return m_progressValue; }

    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return false; }
    void updateView() override {}

protected:
    void buildViews() override;
    void layoutViews(int w, int h) override;

    void categoryClick(int row);
    std::optional<CategoryInfo> currentShownCategory() const;
    // The selected application's position in the list; -1 when none.
    qint64 selectedFinder() const;
    void updateLeftHeader();
    void updateRightHeader();
    void updateSelectionLabel();
    // Writes the changed marks back and redraws both lists, headers and size.
    void storeMarks(const QList<CategoryInfo> &categories);
    // The box that sent a click, its mark turned as a click turns it; none
    // (and no mark turned) while a clean runs.
    CheckBtn *takeClick(QObject *sender);
    std::optional<qint64> footerFeature() const override;

    // The second step of a clean: the ticked leftovers of the applications
    // the first step removed, once each application itself is gone.
    void cleanLeftovers(CleanOutcome first);

    int m_currentCategoryIndex = 0;
    // The leftovers ticked for this clean, held back until their
    // application is gone; the first step's outcome meanwhile.
    QList<DetailInfoRef> m_heldLeftovers;
    QList<CategoryInfo> m_cleaned;
    std::optional<CleanOutcome> m_firstStep;
    // The applications whose leftovers their deed found installed again.
    std::shared_ptr<std::pair<std::mutex, QStringList>> m_keptAtTheDeed;
    // Records of applications their installer removed during this clean, and
    // what the user must hear about the ones it did not.
    QSet<const DetailInfo *> m_installerRemoved;
    QStringList m_installerMessages;
    // Folders of a program's own this clean left because something came into them.
    std::shared_ptr<std::atomic<qint64>> m_folderChanges;
    std::shared_ptr<CleanServiceProtocol> m_receiver;
};
