/*
 * Looks up the message for an installation failure code, given as a number or as decimal text.
 */
#include "privileged/HelperInstaller.h"

QString HelperInstaller::failureMessage(int code)
{
    switch (code) {
    case BundleMissing: return QStringLiteral("A failure when referencing a bundle that doesn't exist");
    case Unsigned:
        return QStringLiteral("A failure when trying to get the SecStaticCode for a bundle, but it is unsigned");
    case StaticCodeFailure: return QStringLiteral("Unknown failure when calling SecStaticCodeCreateWithPath");
    case SigningInformationFailure:
        return QStringLiteral("Unknown failure when calling SecCodeCopySigningInformation for a bundle");
    case InstallFailed: return QStringLiteral("Failure when calling SMJobBless");
    case AuthorizationDenied:
        return QStringLiteral("Authorization was denied by the system when asking a user for authorization");
    case AuthorizationCanceled: return QStringLiteral("The user canceled a prompt for authorization");
    case InteractionNotAllowed: return QStringLiteral("Unable to prompt the user (interaction disallowed)");
    case AuthorizationFailed: return QStringLiteral("Unknown failure when prompting the user for authorization");
    }
    // Reached by codes outside Failure, 0 included, so the success value of an installation must
    // not be passed in for display.
    return QStringLiteral("Unkown Error!");
}

QString HelperInstaller::failureMessage(const QString &error)
{
    bool ok = false;
    // With "1021" ok is true and the message for the cancelled prompt comes back; "denied" leaves
    // ok false, so 0 is looked up and the general message is given.
    const int code = error.trimmed().toInt(&ok);
    return failureMessage(ok ? code : 0);
}
