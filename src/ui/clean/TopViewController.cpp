/*
 * Instantiates the top bar template for the cleaning window family and gives the finished widget
 * its object name.
 */
#include "ui/clean/TopViewController.h"

#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/FeatureWindowScreensImpl.h"

template class FeatureWindowTopBar<CleanSuperViewController, CleanRootViewController>;

TopViewController::TopViewController(QWidget *parent) : FeatureWindowTopBar(parent)
{
    setObjectName(QStringLiteral("TopViewController"));
}
