/*
 * Joins a top bar and a tab controller into a toolkit window's content, and names the window on
 * each appearance, after the base's step.
 */
#include "ui/toolkit/ToolKitRootViewController.h"

#include "ui/clean/FeatureWindowScreensImpl.h"

template class FeatureWindowRoot<ToolKitSuperViewController>;

ToolKitRootViewController::ToolKitRootViewController(ViewController *top, ViewController *screens, QWidget *parent)
    : FeatureWindowRoot(top, screens, parent)
{
    setObjectName(QStringLiteral("ToolKitRootViewController"));
}

void ToolKitRootViewController::viewWillAppear()
{
    FeatureWindowRoot::viewWillAppear();
    nameWindow();
}
