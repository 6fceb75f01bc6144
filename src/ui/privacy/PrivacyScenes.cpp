/*
 * Ties the two privacy screen names to factories, so the tab controller can make either screen by
 * its name; a factory call yields a new screen without a parent.
 */
#include "ui/privacy/PrivacyScenes.h"

#include "ui/privacy/PrivacyOverViewViewController.h"
#include "ui/privacy/PrivateDetailViewController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

void registerPrivacyScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("PrivacyOverview"),
                                                       [] { return new PrivacyOverViewViewController; });
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("PrivacyDetail"),
                                                       [] { return new PrivateDetailViewController; });
}
