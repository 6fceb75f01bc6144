/*
 * Lays out a settings sheet as a title strip over a description pane, leaving the finder's own
 * control, its placement and the texts to the hooks loadControls, layoutControls and showContents.
 * Colours and texts are set again on each appearance, and a language change goes through that same
 * path.
 */
#include "ui/clean/ConfigureSheetViewController.h"

#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QLabel>

ConfigureSheetViewController::ConfigureSheetViewController(QWidget *parent) : RelayoutOnResize(parent) {}

void ConfigureSheetViewController::buildViews()
{
    topView = namedviews::make<View>(this, "topView");
    topTitleTextField = namedviews::make<QLabel>(topView, "topTitleTextField");
    bottomView = namedviews::make<View>(this, "bottomView");
    bottomDescTextField = namedviews::make<QLabel>(bottomView, "bottomDescTextField");
    bottomDescTextField->setWordWrap(true);
    // The control is made on bottomView, so this has to come after that view exists.
    loadControls();
    resize(420, 230);
}

void ConfigureSheetViewController::layoutViews(int w, int h)
{
    topView->setGeometry(0, 0, w, 56);
    topTitleTextField->setGeometry(16, 12, w - 32, 32);
    bottomView->setGeometry(0, 56, w, h - 56);
    layoutControls(w, h);
}

void ConfigureSheetViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    // The lines below dereference the views, so they have to be built first.
    loadViewIfNeeded();
    topView->setWantsLayer(true);
    topView->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_left_table_color"));
    topView->update();
    bottomView->setWantsLayer(true);
    bottomView->setLayer(
        UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(QStringLiteral("detail_junkfile_detail_left_table_gradual")),
                         {0.0, 0.5, 1.0}, QPointF(0, 1), QPointF(0, 0)));
    showContents();
    // A language change runs this method again, so the count check keeps a second registration
    // from being added.
    if (m_language.count() == 0)
        m_language.add(this, &ConfigureSheetViewController::SwitchLanguage);
}

void ConfigureSheetViewController::SwitchLanguage(const QVariantMap &)
{
    viewWillAppear();
}
