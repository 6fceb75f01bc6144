#pragma once

#include <QString>

// Puts the privileged helper in place and starts it, for the client, when the
// helper is missing or is not the version packaged with the application.
class HelperInstaller
{
public:
    // What an installation can end in besides success. The client reports
    // the code to the request's receiver as decimal text.
    enum Failure : int {
        BundleMissing = 1000, // the packaged helper or install step is not there
        Unsigned = 1001,
        StaticCodeFailure = 1002,
        SigningInformationFailure = 1003,
        InstallFailed = 1010, // the install step ran and failed, or the helper did not come up
        AuthorizationDenied = 1020,
        AuthorizationCanceled = 1021,
        InteractionNotAllowed = 1022, // no way to ask the user (no pkexec)
        AuthorizationFailed = 1023,   // anything else while asking
    };

    virtual ~HelperInstaller() = default;

    // The version of the helper packaged with the application; empty when it
    // cannot be read, in which case the running helper's version is not checked.
    virtual QString bundledHelperVersion() = 0;
    // Installs the packaged helper and starts it. 0 on success, else a Failure.
    // Blocks while the user is asked.
    virtual int installHelperTool() = 0;

    // The text shown for a code; an error text is read as a decimal integer (0 when it is not one).
    static QString failureMessage(int code);
    static QString failureMessage(const QString &error);
};
