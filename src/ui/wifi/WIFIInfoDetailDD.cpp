/*
 * Supplies the rows of the known-network table and the cell each row is drawn with. The data
 * source holds a list of records and puts one heading above them, so table row n shows record n -
 * 1. viewFor copies the owner's three callbacks and the record index into a cell, and a click on
 * one of its buttons runs the matching callback with that index. Nothing here alters a record: the
 * owner does so, then passes the list in again through reloadCategory and reloads the table.
 */
#include "ui/wifi/WIFIInfoDetailDD.h"

#include "core/OrderlyStop.h"
#include "core/SwitchLanguageService.h"
#include "engines/wifi/WIFIService.h"
#include "engines/wifi/WiFiInfo.h"
#include "ui/kit/Button.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

namespace {

QString L(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

void style(QLabel *field, const QString &key)
{
    UIUtil::setTextAttribute(field, UIInfo::nsMyUI(key), Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

WIFISweepTableCellView::WIFISweepTableCellView(QWidget *parent) : TableCellView(parent)
{
    titleTextField = new QLabel(this);
    passwordTextField = new QLabel(this);
    showPasswordTextField = new QLabel(this);
    connectWifiTextField = new QLabel(this);
    updatePasswordBtn = namedviews::makeTextButton<Button>(this, "updatePasswordBtn");
    isShowPasswordBtn = namedviews::make<Button>(this, "isShowPasswordBtn");
    // Checkable, so a click flips the button before clicked is emitted and showPasswordActionSent
    // reads the state the user has just asked for.
    isShowPasswordBtn->setCheckable(true);
    connectToWIFIBtn = namedviews::make<Button>(this, "connectToWIFIBtn");
    for (Button *b : {isShowPasswordBtn.data(), connectToWIFIBtn.data()}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(36, 32));
    }
    connect(updatePasswordBtn, &QAbstractButton::clicked, this, &WIFISweepTableCellView::updatePasswordActionSent);
    connect(isShowPasswordBtn, &QAbstractButton::clicked, this, &WIFISweepTableCellView::showPasswordActionSent);
    connect(connectToWIFIBtn, &QAbstractButton::clicked, this, &WIFISweepTableCellView::connectToWiFiActionSent);
}

// Columns take 34 and 30 percent of the width, but at least 120 each. At w = 796, name is 270 and
// password 238: the password text spans 290 to 438, the update button starts at 444, and show is
// 528. The two heading labels share their columns with the two icon buttons, which works because
// viewFor shows either the labels or the buttons.
void WIFISweepTableCellView::layoutSubviews()
{
    const int w = width();
    const int h = height();
    const int name = std::max(120, w * 34 / 100);
    const int password = std::max(120, w * 30 / 100);
    titleTextField->setGeometry(20, 0, name - 24, h);
    passwordTextField->setGeometry(20 + name, 0, password - 90, h);
    updatePasswordBtn->setGeometry(20 + name + password - 84, (h - 28) / 2, 72, 28);
    const int show = 20 + name + password;
    showPasswordTextField->setGeometry(show, 0, 120, h);
    isShowPasswordBtn->setGeometry(show + 20, (h - 32) / 2, 40, 32);
    connectWifiTextField->setGeometry(show + 130, 0, 120, h);
    connectToWIFIBtn->setGeometry(show + 150, (h - 32) / 2, 40, 32);
}

// The password argument stays empty: the cell only says which record to refresh, and the owner
// looks the password up.
void WIFISweepTableCellView::updatePasswordActionSent()
{
    if (updatePassworkAction)
        updatePassworkAction(row, QString());
}

void WIFISweepTableCellView::showPasswordActionSent()
{
    if (showPasswordAction)
        showPasswordAction(row, isShowPasswordBtn->isChecked() ? 1 : 0);
}

void WIFISweepTableCellView::connectToWiFiActionSent()
{
    if (connectToWiFiAction)
        connectToWiFiAction(row, connectToWIFIBtn->isChecked() ? 1 : 0);
}

WIFIInfoDetailDD::WIFIInfoDetailDD(QList<CategoryInfo> categories, QString cellName,
                                   DetailCategoryDDProtocol *selectRow, QObject *parent)
    : DetailCategoryDD(std::move(categories), std::move(cellName), selectRow, parent)
{}

// The list is swapped while the reset scope is alive, so keep the scope declared first. The table
// itself is reloaded by the caller afterwards.
void WIFIInfoDetailDD::reloadCategory(const QList<WIFIInfos::Row> &categories)
{
    ResetScope reset(*this);
    nCategories = categories;
}

// The heading counts as a row, so an empty list still gives 1.
int WIFIInfoDetailDD::numberOfRows(TableView *) const
{
    return int(nCategories.size()) + 1;
}

double WIFIInfoDetailDD::heightOfRow(TableView *, int)
{
    return 48;
}

// Fills a cell completely on each call, heading or record, so the result doesn't depend on what
// the cell showed before. A row outside 0 to the record count gives null. The cell name must be
// one registered with the table for this cell class; otherwise the program is stopped.
QWidget *WIFIInfoDetailDD::viewFor(TableView *tableView, int row)
{
    if (!tableView || row < 0 || row >= nCategories.size() + 1)
        return nullptr;
    auto *cell = qobject_cast<WIFISweepTableCellView *>(tableView->makeView(cellName, this));
    if (!cell)
        zentidy::orderlyStop(QStringLiteral("the known-network table has no cell \"%1\" of its class").arg(cellName));
    // The cell carries the record index, not the table row: table row 1 becomes 0 and the heading
    // becomes -1, which the owner's range check turns away.
    cell->row = row - 1;
    cell->updatePassworkAction = updatePassworkAction;
    cell->showPasswordAction = showPasswordAction;
    cell->connectToWiFiAction = connectToWiFiAction;
    const bool heading = row == 0;
    for (Button *b : {cell->updatePasswordBtn.data(), cell->isShowPasswordBtn.data(), cell->connectToWIFIBtn.data()})
        b->setVisible(!heading);
    cell->showPasswordTextField->setVisible(heading);
    cell->connectWifiTextField->setVisible(heading);
    if (heading) {
        const QString font = QStringLiteral("wifi_sweepview_subwindow_top_header_font");
        const QList<QPair<QLabel *, QString>> texts{{cell->titleTextField, QStringLiteral("WiFi Name")},
                                                    {cell->passwordTextField, QStringLiteral("WiFi Password")},
                                                    {cell->showPasswordTextField, QStringLiteral("Show Password")},
                                                    {cell->connectWifiTextField, QStringLiteral("Connect WiFi")}};
        for (const auto &[field, key] : texts) {
            field->setText(L(key));
            style(field, font);
        }
        return cell;
    }
    const WIFIInfos::Row &record = nCategories.at(row - 1);
    // Asked again for each record row, so a plain reload is enough to move the "on" image after a
    // join. With no joined network every row shows "off".
    const std::optional<QString> joined = WiFiInfo::getWIFIName();
    cell->connectToWIFIBtn->setImage(Images::named(
        joined && *joined == record->ssid ? QStringLiteral("MaintanenceOn") : QStringLiteral("MaintanenceOff")));
    cell->connectToWIFIBtn->setToolTip(L(QStringLiteral("Connect WiFi")));
    UIUtil::setBtnAttribute(cell->updatePasswordBtn, L(QStringLiteral("Update")),
                            UIInfo::nsMyUI(QStringLiteral("wifi_sweepview_btn_font")));
    cell->updatePasswordBtn->setToolTip(L(QStringLiteral("Update Password")));
    cell->titleTextField->setText(record->ssid);
    style(cell->titleTextField, QStringLiteral("wifi_sweepview_tableview_title_font"));
    // A password is shown only if there is one and its flag is set. A record flagged as shown but
    // without a password still gets the mask and an unchecked button, so the next click asks for
    // it to be revealed.
    const bool shown = !record->password.isEmpty() && record->isShowPassword;
    cell->isShowPasswordBtn->setImage(
        Images::named(shown ? QStringLiteral("MaintanenceOn") : QStringLiteral("MaintanenceOff")));
    cell->isShowPasswordBtn->setChecked(shown);
    cell->passwordTextField->setText(shown ? record->password : WIFIService::defaultAsteriskPasword);
    style(cell->passwordTextField, QStringLiteral("wifi_sweepview_tableview_title_font"));
    return cell;
}

// Passes on the table row with the heading counted, unlike the button callbacks, which get the
// record index.
bool WIFIInfoDetailDD::shouldSelectRow(TableView *, int row)
{
    if (selectRow)
        selectRow->setCurrentCategoryIndex(row);
    if (categoryClickEvent)
        categoryClickEvent(row);
    return true;
}

// Expects a row of 0 or more; a row past the last record gives an empty string.
QString WIFIInfoDetailDD::textOfRow(int row) const
{
    if (row == 0)
        return L(QStringLiteral("WiFi Name"));
    return row - 1 < nCategories.size() ? nCategories.at(row - 1)->ssid : QString();
}

// The prefix keeps records apart from the heading: a network named "#heading" becomes
// "ssid:#heading". The identity follows the name, not the position, so it survives a reordered
// list.
QString WIFIInfoDetailDD::identityOfRow(int row) const
{
    if (row == 0)
        return QStringLiteral("#heading");
    return row - 1 < nCategories.size() ? QStringLiteral("ssid:") + nCategories.at(row - 1)->ssid : QString();
}
