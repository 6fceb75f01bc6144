#pragma once

#include "privileged/HelperInstaller.h"
#include "privileged/XPCUtil.h"

#include <QString>

#include <memory>

namespace testsupport {

// Stands where pkexec would: a test has nothing to install.
class RefusingInstaller final : public HelperInstaller
{
public:
    QString bundledHelperVersion() override { return {}; }
    int installHelperTool() override { return InteractionNotAllowed; }
};

// A client of a helper that is not there and is never installed, listening
// at `socketPath` (a path under the test's temporary folder).
inline std::shared_ptr<XPCUtil> absentHelper(const QString &socketPath)
{
    XPCUtil::Configuration helper;
    helper.serviceName = QStringLiteral("ZentidyPro");
    helper.socketPath = socketPath;
    helper.installer = std::make_shared<RefusingInstaller>();
    helper.print = [](const QString &) {};
    return XPCUtil::create(helper);
}

} // namespace testsupport
