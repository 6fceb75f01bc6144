/*
 * Instantiates the feature window root for the cleaning screens and names the widget; the base
 * class receives both child controllers.
 */
#include "ui/clean/CleanRootViewController.h"

#include "ui/clean/FeatureWindowScreensImpl.h"

template class FeatureWindowRoot<CleanSuperViewController>;

CleanRootViewController::CleanRootViewController(ViewController *top, ViewController *screens, QWidget *parent)
    : FeatureWindowRoot(top, screens, parent)
{
    setObjectName(QStringLiteral("CleanRootViewController"));
}
