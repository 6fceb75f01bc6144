/*
 * Gives the main window's screens their shared lookup tables, their own copy of the module list
 * and their language-change handling. The tables are fixed at construction, while the module list
 * can be replaced later. Registration for language changes lasts from viewWillAppear to
 * viewDidDisappear, so a subclass that overrides either one has to call the version here.
 */
#include "ui/shell/SuperViewController.h"

#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/UIInfo.h"

#include <QPointer>

namespace {

QMap<int, QString> sameNameForTags(int first, int last, const QString &name)
{
    QMap<int, QString> map;
    // Both ends are included: tags 0 to 7 give eight entries.
    for (int tag = first; tag <= last; ++tag)
        map.insert(tag, name);
    return map;
}

} // namespace

SuperViewController::SuperViewController(QWidget *parent)
    : ViewController(parent), storyBoardCleanDict{{QStringLiteral("pro"), QStringLiteral("proCleanModel")},
                                                  {QStringLiteral("regular"), QStringLiteral("regularCleanModel")}},
      storyBoardToolKitDict{{QStringLiteral("pro"), QStringLiteral("proToolKitModel")},
                            {QStringLiteral("regular"), QStringLiteral("regularToolKitModel")}},
      cleanProWindowNameDict(sameNameForTags(0, 7, QStringLiteral("MainWindowController"))),
      toolKitProWindowNameDict(sameNameForTags(8, 15, QStringLiteral("ToolKitMainWindowController"))),
      classification{{QStringLiteral("Status"), 0}, {QStringLiteral("Clean"), 1}, {QStringLiteral("ToolKit"), 2}},
      m_modelInfo(Modules::modelInfo())
{}

SuperViewController::~SuperViewController() = default;

const QMap<QString, int> &SuperViewController::versionDict()
{
    static const QMap<QString, int> dict{{QStringLiteral("pro"), 1}, {QStringLiteral("regular"), 0}};
    return dict;
}

void SuperViewController::SwitchLanguage(const QVariantMap &notification)
{
    Q_UNUSED(notification);
    // This class does not implement the protocol itself, so the cast looks at the actual subclass;
    // one without the protocol ignores the change.
    if (auto *screen = dynamic_cast<SwitchLanguageProtocol *>(this))
        screen->SwitchLanguage();
}

void SuperViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    m_language.add(this, &SuperViewController::SwitchLanguage);
}

void SuperViewController::viewDidDisappear()
{
    ViewController::viewDidDisappear();
    m_language.removeAll();
}

void SuperViewController::showTopShadow(QWidget *shadow, bool dark)
{
    // A light strip returns before any colour is looked up; a dark one is raised so that sibling
    // widgets don't cover it.
    if (!dark) {
        shadow->hide();
        return;
    }
    setWindowColor(shadow, UIInfo::nsColor(QStringLiteral("dark_status_shadow_top_color")));
    shadow->show();
    shadow->raise();
}
