#pragma once

#include "privileged/HelperInstaller.h"

#include <QString>

#include <chrono>

// Installs the packaged helper with the packaged install step ("install-helper"),
// run as root through pkexec, which asks the user for authorization.
class PkexecHelperInstaller final : public HelperInstaller
{
public:
    struct Locations {
        QString pkexec = QStringLiteral("/usr/bin/pkexec");
        QString script;           // the install step
        QString helperExecutable; // the packaged helper
        QString unitsFolder;      // its service and socket units
        QString identity;         // its identity list (CFBundleVersion)
        // The application that asks, admitted by the installed helper as a
        // client (canonical absolute path); this executable when empty.
        QString client;
    };

    // Where the application's package keeps them, found from the folder of
    // the running executable: <prefix>/bin beside <prefix>/libexec/zentidy and
    // <prefix>/share/zentidy-helper (the build tree has the helper in bin/).
    static Locations packagedLocations();
    static Locations packagedLocations(const QString &executableFolder);

    explicit PkexecHelperInstaller(Locations locations = packagedLocations(),
                                   std::chrono::milliseconds promptLimit = std::chrono::minutes(5));

    const Locations &locations() const { return m_locations; }

    QString bundledHelperVersion() override;
    int installHelperTool() override;

    // pkexec's (or the install step's) exit status -> 0 or a Failure.
    static int failureOfExitStatus(int status);
    // The running executable's canonical path.
    static QString runningExecutable();

private:
    Locations m_locations;
    std::chrono::milliseconds m_promptLimit;
};
