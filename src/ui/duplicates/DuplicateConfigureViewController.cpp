/*
 * Lets the user edit the size limit below which the duplicate search skips files. loadControls
 * creates the entry field and button, showContents fills them from DuplicateService, and
 * saveAndCloseAction checks the entry, writes it back and closes the window. The limit itself
 * lives in the service; the sheet holds only the text being edited.
 */
#include "ui/duplicates/DuplicateConfigureViewController.h"

#include "core/SwitchLanguageService.h"
#include "engines/duplicates/DuplicateService.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QLabel>
#include <QLineEdit>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

} // namespace

DuplicateConfigureViewController::DuplicateConfigureViewController(QWidget *parent)
    : ConfigureSheetViewController(parent)
{
    setObjectName(QStringLiteral("DuplicateConfigureViewController"));
}

void DuplicateConfigureViewController::loadControls()
{
    bottomEnterValueTextField = namedviews::make<QLineEdit>(bottomView, "bottomEnterValueTextField");
    okBtnBg = namedviews::make<View>(bottomView, "okBtnBg");
    bottomOKBtn = namedviews::makeTextButton<BtnView>(bottomView, "bottomOKBtn");
    connect(bottomOKBtn, &QAbstractButton::clicked, this, [this] { saveAndCloseAction(); });
    // Return in the field does the same as the button, including the check of the entry.
    connect(bottomEnterValueTextField, &QLineEdit::returnPressed, this, [this] { saveAndCloseAction(); });
}

void DuplicateConfigureViewController::layoutControls(int w, int h)
{
    bottomDescTextField->setGeometry(24, 12, w - 48, 48);
    bottomEnterValueTextField->setGeometry(24, 68, w - 48, 30);
    okBtnBg->setGeometry((w - 140) / 2, h - 56 - 58, 140, 40);
    // The button sits 4 pixels inside its background on every side: 132 by 32 within 140 by 40.
    bottomOKBtn->setGeometry((w - 132) / 2, h - 56 - 54, 132, 32);
}

void DuplicateConfigureViewController::showContents()
{
    bottomEnterValueTextField->setText(QString::number(DuplicateService::limitSize()));
    const QColor entry = UIInfo::nsColor(QStringLiteral("similar_configure_sort_color"));
    QPalette palette = bottomEnterValueTextField->palette();
    palette.setColor(QPalette::Base, entry);
    bottomEnterValueTextField->setPalette(palette);
    const MyUI desc = UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_desc_font"));
    topTitleTextField->setText(L(QStringLiteral("Duplicate Finder Configuration")));
    UIUtil::setTextAttribute(topTitleTextField, desc, Qt::AlignCenter);
    bottomDescTextField->setText(
        L(QStringLiteral("File in ***kb smaller than the below value will be automatically skipped.")));
    UIUtil::setTextAttribute(bottomDescTextField, desc, Qt::AlignLeft);
    UIUtil::setBtnAttribute(bottomOKBtn, L(QStringLiteral("Confirm")),
                            UIInfo::nsMyUI(QStringLiteral("clean_junkfile_clean_font")));
    okBtnBg->setWantsLayer(true);
    okBtnBg->setLayer(twopane::roundGradient(QStringLiteral("clean_junkfile_btnbgbg_gradual"), 10));
}

// Uses the parser that also produces the stored value, so whatever passes here can be unwrapped
// when saving.
bool DuplicateConfigureViewController::isPurnInt(const QString &string)
{
    return DuplicateService::parseLimitSize(string).has_value();
}

void DuplicateConfigureViewController::saveAndCloseAction()
{
    const QString text = bottomEnterValueTextField->text();
    if (!isPurnInt(text)) {
        UIUtil::dialogAlert(L(QStringLiteral("Fail")), L(QStringLiteral("The number entered can only be an integer")));
        // Leaves the sheet open with the rejected text, so the user can correct it; the stored
        // limit is unchanged.
        return;
    }
    DuplicateService::setLimitSize(*DuplicateService::parseLimitSize(text));
    if (QWidget *w = window())
        w->close();
}
