/*
 * Hands the scene factory a maker for the status page and one for the popover's content; each
 * controller is built when its lambda runs, not here.
 */
#include "ui/status/StatusScenes.h"

#include "ui/shell/SceneFactory.h"
#include "ui/shell/ShellScenes.h"
#include "ui/status/BottomStatusMainViewController.h"
#include "ui/status/StatusViewController.h"

void registerStatusScenes()
{
    SceneFactory::registerScene(QStringLiteral("Main"), QLatin1String(MainPageScene::status),
                                [] { return new BottomStatusMainViewController; });
    SceneFactory::registerNib(QStringLiteral("StatusViewController"), [] { return new StatusViewController; });
}
