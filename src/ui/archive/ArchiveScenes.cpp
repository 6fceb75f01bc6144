/*
 * Registers factories under string keys, so that a screen or window controller can be made by
 * name; each window factory passes on a second one that makes its content.
 * CompressWindowContoller::open looks its window up by the same two strings, so both places must
 * change together.
 */
#include "ui/archive/ArchiveScenes.h"

#include "ui/archive/CompressWindowContoller.h"
#include "ui/archive/DecompressionViewController.h"
#include "ui/archive/DecompressionWindowController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

void registerArchiveScenes()
{
    ToolKitBottomViewTabViewController::registerScreen(QStringLiteral("UnarchiverOverview"),
                                                       [] { return new DecompressionViewController; });
    SceneFactory::registerScene(QStringLiteral("proToolKitModel"), QStringLiteral("DecompressionWindowController"), [] {
        return new DecompressionWindowController([] { return new DecompressionContentViewController; });
    });
    SceneFactory::registerScene(QStringLiteral("proToolKitModel"), QStringLiteral("CompressWindowContoller"), [] {
        return new CompressWindowContoller([] { return new CompressSingleViewViewController; });
    });
}
