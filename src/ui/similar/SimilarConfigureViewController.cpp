/*
 * Lets the user pick the similarity threshold from a menu of 1 to 10 and hands the choice straight
 * to SimilarService. The menu is built from the service's present value, and a later choice passes
 * through sortAction and thresholdOf before it is stored there. The screen keeps no copy of the
 * number.
 */
#include "ui/similar/SimilarConfigureViewController.h"

#include "core/SettingInfo.h"
#include "core/SwitchLanguageService.h"
#include "engines/similar/SimilarService.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardItemModel>

namespace {

// Two lookups in a row: the text is first a settings key, and the value found is then translated.
QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(SettingInfo::valueOf(text));
}

} // namespace

SimilarConfigureViewController::SimilarConfigureViewController(QWidget *parent) : ConfigureSheetViewController(parent)
{
    setObjectName(QStringLiteral("SimilarConfigureViewController"));
}

void SimilarConfigureViewController::loadControls()
{
    sortPopBtn = namedviews::make<QComboBox>(bottomView, "sortPopBtn");
    for (int distance = 1; distance <= 10; ++distance)
        sortPopBtn->addItem(QString::number(distance));
    // The menu opens on the value the scans use now.
    sortPopBtn->setCurrentIndex(sortPopBtn->findText(QString::number(SimilarService::threshold())));
    // The check marks are data of the items and do not follow the current index, so they are set
    // here and again after each choice.
    if (auto *model = qobject_cast<QStandardItemModel *>(sortPopBtn->model()))
        for (int i = 0; i < model->rowCount(); ++i)
            model->item(i)->setCheckState(i == sortPopBtn->currentIndex() ? Qt::Checked : Qt::Unchecked);
    // This signal comes from the user's choice alone, so setting the index in code never writes a
    // threshold back.
    connect(sortPopBtn, &QComboBox::activated, this, [this] { sortAction(sortPopBtn); });
}

void SimilarConfigureViewController::layoutControls(int w, int)
{
    bottomDescTextField->setGeometry(24, 12, w - 48, 64);
    sortPopBtn->setGeometry((w - 120) / 2, 90, 120, 30);
}

void SimilarConfigureViewController::showContents()
{
    setSort();
    topTitleTextField->setText(L(QStringLiteral("Similar Image Finder Configuration")));
    bottomDescTextField->setText(
        L(QStringLiteral("The default value is 3, the large the value, the more similar images will be found.")));
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("trial_desc_font"));
    UIUtil::setTextAttribute(topTitleTextField, font, Qt::AlignCenter);
    UIUtil::setTextAttribute(bottomDescTextField, font, Qt::AlignLeft);
}

void SimilarConfigureViewController::setSort()
{
    QPalette p = sortPopBtn->palette();
    p.setColor(QPalette::Button, UIInfo::nsColor(QStringLiteral("similar_configure_sort_color")));
    sortPopBtn->setPalette(p);
}

int SimilarConfigureViewController::thresholdOf(const QString &title)
{
    // The title must match before it is converted. "7" gives 7, "7.5" fails the pattern and gives
    // 3, and "99999999999" matches but overflows int, so it gives 3 as well.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int value = whole.match(title).hasMatch() ? title.toInt(&ok) : 0;
    return ok ? value : 3;
}

void SimilarConfigureViewController::sortAction(QObject *sender)
{
    auto *menu = qobject_cast<QComboBox *>(sender);
    if (!menu)
        return;
    if (auto *model = qobject_cast<QStandardItemModel *>(menu->model()))
        for (int i = 0; i < model->rowCount(); ++i)
            model->item(i)->setCheckState(i == menu->currentIndex() ? Qt::Checked : Qt::Unchecked);
    // The threshold is stored at once; there is no confirming step here. A menu without a current
    // item stores 3.
    SimilarService::setThreshold(thresholdOf(menu->currentIndex() >= 0 ? menu->currentText() : QStringLiteral("3")));
}
