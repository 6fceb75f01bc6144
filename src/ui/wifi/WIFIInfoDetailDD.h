#pragma once

#include "engines/wifi/WIFIInfos.h"
#include "ui/kit/DetailCategoryDD.h"

#include <functional>

class Button;

// One row of the known-network table: the heading row (index -1) or a
// network with its password, the show-password switch, the connect button
// (marking the network joined now) and the update-password button.
class WIFISweepTableCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit WIFISweepTableCellView(QWidget *parent = nullptr);

    QPointer<QLabel> titleTextField;
    QPointer<QLabel> passwordTextField;
    QPointer<Button> updatePasswordBtn;
    QPointer<Button> isShowPasswordBtn;
    QPointer<Button> connectToWIFIBtn;
    QPointer<QLabel> showPasswordTextField;
    QPointer<QLabel> connectWifiTextField;

    int row = 0;
    std::function<void(int row, const QString &password)> updatePassworkAction;
    std::function<void(int row, int state)> showPasswordAction;
    std::function<void(int row, int state)> connectToWiFiAction;

    void updatePasswordActionSent();
    void showPasswordActionSent();
    void connectToWiFiActionSent();

    void layoutSubviews() override;
};

// The known-network table: a heading row, then one row per record in the
// order given. The rows' buttons report their record and state to the owner
// through the three callbacks; the owner does the work and reloads.
class WIFIInfoDetailDD : public DetailCategoryDD
{
public:
    WIFIInfoDetailDD(QList<CategoryInfo> categories, QString cellName, DetailCategoryDDProtocol *selectRow,
                     QObject *parent = nullptr);

    QList<WIFIInfos::Row> nCategories;
    std::function<void(int row, const QString &password)> updatePassworkAction;
    std::function<void(int row, int state)> showPasswordAction;
    std::function<void(int row, int state)> connectToWiFiAction;

    virtual void reloadCategory(const QList<WIFIInfos::Row> &categories);
    using DetailCategoryDD::reloadCategory;

    int numberOfRows(TableView *tableView) const override;
    double heightOfRow(TableView *tableView, int row) override;
    QWidget *viewFor(TableView *tableView, int row) override;
    bool shouldSelectRow(TableView *tableView, int row) override;
    QString textOfRow(int row) const override;
    QString identityOfRow(int row) const override;
};
