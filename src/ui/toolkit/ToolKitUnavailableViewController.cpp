/*
 * Shows a picture, a name and a fixed message in place of a tool's own screen. The labels are
 * built once in loadView() and filled by setTexts(), which runs at each showing and again on a
 * language change. The feature is read from the window each time, so nothing about the tool is
 * stored here.
 */
#include "ui/toolkit/ToolKitUnavailableViewController.h"

#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

#include <QLabel>
#include <QVBoxLayout>

ToolKitUnavailableViewController::ToolKitUnavailableViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("ToolKitUnavailableViewController"));
}

void ToolKitUnavailableViewController::loadView()
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(16);
    // The free height is shared 1 to 2 with the stretch at the end, so the content sits above the
    // middle: of 300 spare pixels, 100 go above and 200 below.
    layout->addStretch(1);
    imageView = namedviews::makeLabel(this, "imageView");
    imageView->setAlignment(Qt::AlignCenter);
    titleLabel = namedviews::makeLabel(this, "titleLabel");
    messageLabel = namedviews::makeLabel(this, "messageLabel");
    messageLabel->setWordWrap(true);
    for (QLabel *label : {imageView.data(), titleLabel.data(), messageLabel.data()}) {
        layout->addWidget(label);
        label->show();
    }
    layout->addStretch(2);
}

void ToolKitUnavailableViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    // The colour is fetched at each showing because a theme switch sends viewWillAppear() again.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    setPalette(palette);
    setTexts();
    setDrakTopShadowView();
}

// Each label is tested because the pointers are null until loadView() has run. Without a feature,
// the picture and name are cleared and the message stays.
void ToolKitUnavailableViewController::setTexts()
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    const QString title = feature ? feature->title : QString();
    if (imageView)
        imageView->setPixmap(feature ? Images::named(feature->image).pixmap(96, 96) : QPixmap());
    if (titleLabel) {
        // An empty title skips the translation, so no empty key is looked up.
        titleLabel->setText(title.isEmpty() ? QString() : SwitchLanguageService::getLocalString(title));
        UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI(QStringLiteral("scan_view_title_font")), Qt::AlignHCenter);
    }
    if (messageLabel) {
        messageLabel->setText(SwitchLanguageService::getLocalString(messageKey()));
        UIUtil::setTextAttribute(messageLabel, UIInfo::nsMyUI(QStringLiteral("scan_view_description_font")),
                                 Qt::AlignHCenter);
    }
}

void ToolKitUnavailableViewController::setDrakTopShadowView()
{
    // The class name is required: the method without arguments declared in this class hides the
    // base's one that takes the pointer.
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
}

// Reached from the base's language handler, which finds this screen through
// SwitchLanguageProtocol.
void ToolKitUnavailableViewController::SwitchLanguage()
{
    setTexts();
}
