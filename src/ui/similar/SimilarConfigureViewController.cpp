#include "ui/similar/SimilarConfigureViewController.h"

#include "core/SettingInfo.h"
#include "core/SwitchLanguageService.h"
#include "engines/similar/SimilarService.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardItemModel>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(SettingInfo::valueOf(text));
}

} // namespace

SimilarConfigureViewController::SimilarConfigureViewController(QWidget *parent) : ViewController(parent)
{
    setObjectName(QStringLiteral("SimilarConfigureViewController"));
}

void SimilarConfigureViewController::loadView()
{
    topView = new View(this);
    topView->setObjectName(QStringLiteral("topView"));
    topTitleTextField = new QLabel(topView);
    topTitleTextField->setObjectName(QStringLiteral("topTitleTextField"));
    bottomView = new View(this);
    bottomView->setObjectName(QStringLiteral("bottomView"));
    bottomDescTextField = new QLabel(bottomView);
    bottomDescTextField->setObjectName(QStringLiteral("bottomDescTextField"));
    bottomDescTextField->setWordWrap(true);
    sortPopBtn = new QComboBox(bottomView);
    sortPopBtn->setObjectName(QStringLiteral("sortPopBtn"));
    for (int distance = 1; distance <= 10; ++distance)
        sortPopBtn->addItem(QString::number(distance));
    // The menu opens on the value the scans use now.
    sortPopBtn->setCurrentIndex(sortPopBtn->findText(QString::number(SimilarService::threshold())));
    if (auto *model = qobject_cast<QStandardItemModel *>(sortPopBtn->model()))
        for (int i = 0; i < model->rowCount(); ++i)
            model->item(i)->setCheckState(i == sortPopBtn->currentIndex() ? Qt::Checked : Qt::Unchecked);
    connect(sortPopBtn, &QComboBox::activated, this, [this] { sortAction(sortPopBtn); });
    resize(420, 230);
    layoutViews();
}

void SimilarConfigureViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutViews();
}

void SimilarConfigureViewController::layoutViews()
{
    if (!topView)
        return;
    const int w = std::max(width(), 360);
    const int h = std::max(height(), 200);
    topView->setGeometry(0, 0, w, 56);
    topTitleTextField->setGeometry(16, 12, w - 32, 32);
    bottomView->setGeometry(0, 56, w, h - 56);
    bottomDescTextField->setGeometry(24, 12, w - 48, 64);
    sortPopBtn->setGeometry((w - 120) / 2, 90, 120, 30);
}

void SimilarConfigureViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    loadViewIfNeeded();
    setSort();
    topView->setWantsLayer(true);
    topView->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color"));
    topView->update();
    bottomView->setWantsLayer(true);
    bottomView->setLayer(UIUtil::getLayer(QRectF(),
                                          UIInfo::nsGradualColor(QStringLiteral("detail_junkfile_detail_left_table_gradual")),
                                          {0.0, 0.5, 1.0}, QPointF(0, 1), QPointF(0, 0)));
    topTitleTextField->setText(L(QStringLiteral("Similar Image Finder Configuration")));
    bottomDescTextField->setText(
        L(QStringLiteral("The default value is 3, the large the value, the more similar images will be found.")));
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("trial_desc_font"));
    UIUtil::setTextAttribute(topTitleTextField, font, Qt::AlignCenter);
    UIUtil::setTextAttribute(bottomDescTextField, font, Qt::AlignLeft);
    if (m_language.count() == 0)
        m_language.add(this, &SimilarConfigureViewController::SwitchLanguage);
}

void SimilarConfigureViewController::SwitchLanguage(const QVariantMap &)
{
    viewWillAppear();
}

void SimilarConfigureViewController::setSort()
{
    QPalette p = sortPopBtn->palette();
    p.setColor(QPalette::Button, UIInfo::nsColor(QStringLiteral("similar_configure_sort_color")));
    sortPopBtn->setPalette(p);
}

int SimilarConfigureViewController::thresholdOf(const QString &title)
{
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
    SimilarService::setThreshold(thresholdOf(menu->currentIndex() >= 0 ? menu->currentText() : QStringLiteral("3")));
}
