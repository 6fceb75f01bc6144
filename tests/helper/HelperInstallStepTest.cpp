// The install step under a folder (--root): it records the client and places
// the policy, and the helper then admits that client with no further step.
#include "HelperHarness.h"

#include "helper/PolkitAuthority.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QXmlStreamReader>

using namespace helpertest;

namespace {

const QString kLabel = QStringLiteral("com.quorvex.ZentidyPro.HelperTool");

// Each test gets a new root folder and runs the packaged script against it, then judges the step
// by its exit code and by the files left under that root.
class HelperInstallStep : public ::testing::Test
{
protected:
    // The packaged files, as the build lays them out.
    const QString units = QStringLiteral(ZENTIDY_BUILD_BIN "/../share/zentidy-helper");
    // Built from `units`, so it must stay declared after it: members are initialized in
    // declaration order.
    const QString script = units + QStringLiteral("/install-helper");
    const QString helperExecutable = QStringLiteral(ZENTIDY_BUILD_BIN "/zentidy-helper");

    // Runs the script to its end and returns its exit code. `more` follows the fixed arguments, so
    // a test adds only what it is about, such as `--client`. The script's error output is
    // forwarded and shows up beside the test's own.
    int install(const QString &root, const QStringList &more)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(script,
                      QStringList{QStringLiteral("--helper"), helperExecutable, QStringLiteral("--units"), units,
                                  QStringLiteral("--root"), root}
                          + more);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.exitCode();
    }
};

TEST_F(HelperInstallStep, RecordsTheCanonicalClientOnceAndTheHelperAdmitsIt)
{
    HelperProcess helper;
    // The application as a link to it would be given: the file itself is recorded.
    const QString link = helper.folder() + QStringLiteral("/zentidy-link");
    ASSERT_TRUE(QFile::link(selfExecutable(), link));
    // Link first, then the file itself: both runs must come down to the same path for the list to
    // hold a single line.
    ASSERT_EQ(install(helper.root(), {QStringLiteral("--client"), link}), 0);
    ASSERT_EQ(install(helper.root(), {QStringLiteral("--client"), selfExecutable()}), 0);
    const QString clients = helper.root() + QStringLiteral("/etc/zentidy-helper/clients");
    // Comparing the whole list catches both a recorded link path and a second entry from the
    // second run.
    EXPECT_EQ(readLines(clients), QStringList{selfExecutable()});
    EXPECT_FALSE(QFileInfo(clients).permissions() & (QFile::WriteGroup | QFile::WriteOther));

    // Installed, the helper gets no --authorized-client of the test's.
    HelperProcess::Options options;
    options.authorizedClients = {};
    // Nothing here creates a socket at this path, so a bus on the machine running the tests plays
    // no part in the admission.
    options.polkitBus = QStringLiteral("unix:path=") + helper.folder() + QStringLiteral("/no-bus");
    ASSERT_TRUE(helper.start(options));
    HelperClient client(helper.socketPath());
    EXPECT_TRUE(client.barrier().isEmpty());
}

TEST_F(HelperInstallStep, RefusesAClientThatIsNoExecutable)
{
    QTemporaryDir root;
    const QString text = root.path() + QStringLiteral("/notes.txt");
    testsupport::writeFile(text, "x");
    // An existing file that is no program, a relative path and an absolute path to nothing. Each
    // must give exactly 2, so another exit code does not pass for a refusal.
    for (const QString &client : {text, QStringLiteral("relative/zentidy"), root.path() + QStringLiteral("/missing")})
        EXPECT_EQ(install(root.path(), {QStringLiteral("--client"), client}), 2) << client.toStdString();
    // Looked at after all three runs: none of them may leave a list behind, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/etc/zentidy-helper/clients")));
}

TEST_F(HelperInstallStep, PlacesAPolicyForEveryActionTheHelperAsks)
{
    QTemporaryDir root;
    ASSERT_EQ(install(root.path(), {}), 0);
    QFile policy(root.path() + QStringLiteral("/usr/share/polkit-1/actions/") + kLabel + QStringLiteral(".policy"));
    ASSERT_TRUE(policy.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&policy);
    QSet<QString> actions;
    // The id of the action last opened, which ties a nested `allow_active` to its action.
    QString current;
    // An action without `allow_active` gets no entry; its lookup below gives an empty string and
    // fails the comparison.
    QMap<QString, QString> activeDefault;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("action"))
            actions.insert(current = xml.attributes().value(QLatin1String("id")).toString());
        if (xml.isStartElement() && xml.name() == QLatin1String("allow_active"))
            activeDefault.insert(current, xml.readElementText());
    }
    // The loop also ends on malformed XML, so this comes before the sets are compared.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Equality works both ways: a missing action fails, and so does an extra one. The network
    // action only has to be present, as its default is not checked below.
    EXPECT_EQ(actions,
              (QSet<QString>{PolkitAuthority::deleteAction(), PolkitAuthority::shredAction(),
                             PolkitAuthority::volumeAction(), PolkitAuthority::networkAction()}));
    // What changes files as root asks for a password, once per session.
    for (const QString &action :
         {PolkitAuthority::deleteAction(), PolkitAuthority::shredAction(), PolkitAuthority::volumeAction()})
        EXPECT_EQ(activeDefault.value(action), QStringLiteral("auth_admin_keep")) << action.toStdString();
}

} // namespace
