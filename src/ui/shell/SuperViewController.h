#pragma once

#include "core/CleanWindowControllerProtocol.h"
#include "core/FeatureInfo.h"
#include "ui/shell/LanguageObserver.h"
#include "ui/shell/ViewController.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// The base of the main window's top bar and pages: the edition tables, the
// registry's modules, each page's own cache of opened feature windows, and
// the language change forwarded while the page is shown.
class SuperViewController : public ViewController
{
    Q_OBJECT
public:
    explicit SuperViewController(QWidget *parent = nullptr);
    ~SuperViewController() override;

    // Variant string -> index of the page layout ("regular" 0, "pro" 1).
    static const QMap<QString, int> &versionDict();

    const QMap<QString, QString> storyBoardCleanDict;
    const QMap<QString, QString> storyBoardToolKitDict;
    const QMap<int, QString> cleanProWindowNameDict;
    const QMap<int, QString> toolKitProWindowNameDict;
    const QMap<QString, int> classification;

    const QList<ModuleInfoRef> &modelInfo() const { return m_modelInfo; }
    void setModelInfo(QList<ModuleInfoRef> modules) { m_modelInfo = std::move(modules); }

    // Opened windows by feature button tag. The page keeps them for the run;
    // their controllers should be children of the page.
    QMap<int, CleanWindowControllerProtocol *> &cleanInitWindow() { return m_cleanInitWindow; }
    QMap<int, ToolKitWindowProtocol *> &toolKitInitWindow() { return m_toolKitInitWindow; }

    // The language-change handler: forwards to SwitchLanguage() of a page
    // that implements SwitchLanguageProtocol.
    void SwitchLanguage(const QVariantMap &notification);

    void viewWillAppear() override;
    void viewDidDisappear() override;

    int languageRegistrations() const { return m_language.count(); }

protected:
    // A page's top shadow strip: shown in the shadow colour when `dark`,
    // hidden when not.
    static void showTopShadow(QWidget *shadow, bool dark);

private:
    QList<ModuleInfoRef> m_modelInfo;
    QMap<int, CleanWindowControllerProtocol *> m_cleanInitWindow;
    QMap<int, ToolKitWindowProtocol *> m_toolKitInitWindow;
    LanguageObserver m_language;
};
