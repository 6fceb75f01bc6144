/*
 * Supplies the compiled code of the toolkit windows' top bar and names the widget; the behaviour
 * comes from the FeatureWindowTopBar template.
 */
#include "ui/toolkit/ToolKitTopViewController.h"

#include "ui/clean/FeatureWindowScreensImpl.h"
#include "ui/toolkit/ToolKitRootViewController.h"

// The header declares this instantiation extern, so without this line the template's members would
// be missing at link time.
template class FeatureWindowTopBar<ToolKitSuperViewController, ToolKitRootViewController>;

ToolKitTopViewController::ToolKitTopViewController(QWidget *parent) : FeatureWindowTopBar(parent)
{
    setObjectName(QStringLiteral("ToolKitTopViewController"));
}
