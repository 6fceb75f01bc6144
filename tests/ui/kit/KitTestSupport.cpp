#include "ui/kit/KitTestSupport.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "support/TestSupport.h"
#include "ui/kit/UIInfo.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kittest {

BuiltBundle::BuiltBundle()
{
    Bundle::setMainRoot(Bundle::defaultRoot());
    AppModuleService::resetForTesting();
    UIInfo::resetForTesting();
    UIInfo::setColorModel(QStringLiteral("Light"));
}

BuiltBundle::~BuiltBundle()
{
    UIInfo::resetForTesting();
    AppModuleService::resetForTesting();
    Bundle::setMainRoot(testsupport::fixture(QStringLiteral("bundle")));
}

ThemeBundle::ThemeBundle()
{
    EXPECT_TRUE(m_dir.isValid());
    const QVariantMap info{{QStringLiteral("File Name"), QStringLiteral("Test")},
                           {QStringLiteral("Company"), QStringLiteral("quorvex")}};
    EXPECT_TRUE(PropertyList::writeFile(m_dir.filePath(QStringLiteral("Info.plist")), info));
    Bundle::setMainRoot(m_dir.path());
    AppModuleService::resetForTesting();
    UIInfo::resetForTesting();
}

ThemeBundle::~ThemeBundle()
{
    UIInfo::resetForTesting();
    AppModuleService::resetForTesting();
    Bundle::setMainRoot(testsupport::fixture(QStringLiteral("bundle")));
}

void ThemeBundle::writeTheme(const QString &mode, const QVariantMap &entries)
{
    EXPECT_TRUE(PropertyList::writeFile(m_dir.filePath(QStringLiteral("Test%1UI.plist").arg(mode)), entries));
}

void ThemeBundle::removeTheme(const QString &mode)
{
    QFile::remove(m_dir.filePath(QStringLiteral("Test%1UI.plist").arg(mode)));
}

AlertRecorder::AlertRecorder(int answer) : answer(answer)
{
    UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
        alerts.append(alert);
        return this->answer < 0 ? alert.returnKeyButton : this->answer;
    });
}

AlertRecorder::~AlertRecorder()
{
    UIUtil::setDialogPresenterForTesting({});
}

QVariantMap rgb(int red, int green, int blue)
{
    return {{QStringLiteral("red"), qint64(red)}, {QStringLiteral("green"), qint64(green)},
            {QStringLiteral("blue"), qint64(blue)}};
}

QVariantMap rgba(int red, int green, int blue, double alpha)
{
    QVariantMap map = rgb(red, green, blue);
    map.insert(QStringLiteral("alpha"), alpha);
    return map;
}

} // namespace kittest
