#pragma once

#include "privileged/HelperProtocol.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class CheckBtn;
class MaintenanceDetailDetailDD;
class MaintenanceRootViewController;
class OutlineView;
class QLabel;
class View;

// The maintenance workspace's item list pane: the title, description and
// items of one list category of the window's feature record, each item
// with its check box and On/Off switch. It changes no file itself: a
// deletion of the checked items and each switch go to the privileged
// helper, and each request's own replies edit the records it names.
class MaintenanceCommonViewController : public ToolKitSuperViewController, public DetailCategoryDDProtocol
{
    Q_OBJECT
public:
    explicit MaintenanceCommonViewController(QWidget *parent = nullptr);
    ~MaintenanceCommonViewController() override;

    // Outlets.
    QPointer<View> tableScrollView;
    QPointer<OutlineView> tableView;
    QPointer<QLabel> titleTextField;
    QPointer<QLabel> descTextField;

    // The toolkit window; its feature record holds the categories and records.
    ToolKitWindowProtocol *delegate = nullptr;
    // Position of the shown category in the feature's categories.
    int currentTabSelectIndex = 0;
    // True while a deletion waits for its reply (a second one is not sent).
    bool isDelete = false;
    MaintenanceDetailDetailDD *detailDD = nullptr;

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    virtual void setView();
    virtual void reloadData();

    // The checked items of every list category: asks, then has the helper delete them.
    virtual void deleteAction();
    // A row's check box: the record takes its state, the workspace follows.
    virtual void updateStatus(QObject *sender);
    // The category's check box in the workspace's list, for category `selectRow`.
    virtual void leftCategoryClickAction(CheckBtn *sender, int selectRow, ToolKitWindowProtocol *delegate,
                                         std::function<void()> finish);
    // The workspace's item header box: every record of category `selectRow`.
    virtual void rightDetailAction(CheckBtn *sender, int selectRow, ToolKitWindowProtocol *delegate,
                                   std::function<void()> finish);
    virtual void searchKeyAction(QObject *sender);
    virtual void sortByAction(QObject *sender);
    // A row's switch: an autostart entry is switched by the user's override
    // (Hidden=true); the helper moves any other record `row` of the shown
    // category into or out of its folder's " Display" twin.
    virtual void startOrCloseAction(qint64 row, int state);

    // A request's replies, on the main thread.
    void deleteFinished(bool result, const Folders &folders);
    void moveFinished(bool result, const Folders &folders);
    void requestFailed(bool wasDelete, const QString &error);

    void viewWillAppear() override;

    // The workspace screen (this pane's parent's parent), when it is one.
    MaintenanceRootViewController *workspace() const;

    // Category positions of the list categories (kind Clean), in order.
    static QList<int> listCategoryPositions(const QList<CategoryInfo> &categories);

protected:
    void loadView() override;

private:
    class Request;
    // Deletes the items, else switches them by moving them.
    std::shared_ptr<Request> send(const Folders &folders, bool isDelete);
    void forget(const Request *request);
    std::optional<FeatureInfo> feature() const;
    // The finder of the category at `position`; 0 past the categories.
    qint64 categoryFinder(int position) const;
    // Runs `mark` with a header box's state on the next turn, then reloads.
    void afterBoxClick(CheckBtn *sender, std::function<void(int state)> mark, std::function<void()> finish);
    void layoutViews();

    int m_currentCategoryIndex = 0;
    // Each request's receiver lives until its reply (the client holds it weakly).
    QList<std::shared_ptr<Request>> m_requests;
};
