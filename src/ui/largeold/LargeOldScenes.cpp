/*
 * Registers, under number 6, a factory that makes a new large-and-old-files screen per call.
 */
#include "ui/largeold/LargeOldScenes.h"

#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/largeold/LargeAndOldFileDetailViewController.h"

void registerLargeOldScenes()
{
    CleanBottomTabViewController::registerScreen(6, [] { return new LargeAndOldFileDetailViewController; });
}
