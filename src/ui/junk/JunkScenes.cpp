/*
 * Gives the tab controller class one factory for each tab number from 1 to 4; a call of a factory
 * makes a new screen without a parent, so its caller must take it over.
 */
#include "ui/junk/JunkScenes.h"

#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/junk/PhotoMailJunkDetailViewController.h"
#include "ui/junk/SystemJunkDetailViewController.h"

void registerJunkScenes()
{
    CleanBottomTabViewController::registerScreen(1, [] { return new SystemJunkDetailViewController; });
    CleanBottomTabViewController::registerScreen(2, [] { return new iPhotoJunkDetailViewController; });
    CleanBottomTabViewController::registerScreen(3, [] { return new EmailJunkDetailViewController; });
    CleanBottomTabViewController::registerScreen(4, [] { return new ConcisionScanViewController; });
}
