/*
 * Tests the sealed property list that stores known networks: creating it from a template, reading
 * it into rows, changing it and writing it back. The order is createWIFIPlist, which leaves a
 * plain file, then encryptPlist, then any number of decrytWifiPlistInfo calls, whose dictionary is
 * handed to the add and update functions that write the store again. Tests confirm a change by
 * reading the store anew rather than by looking at the dictionary they passed in. Locations and
 * sealing costs are process-wide and set up for each test.
 */
#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/wifi/WIFIService.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WifiStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        PasswordContainer::setDefaultCostsForTesting(PasswordContainer::Costs{1, 8192, 1024});
        m_template = m_root.path() + QStringLiteral("/WIFI.plist");
        // The extra key Other has nothing to do with networks; it lets a test see whether a
        // rewrite keeps the parts of the list it does not use.
        ASSERT_TRUE(testsupport::writePlist(
            m_template, QVariantMap{{QStringLiteral("WIFI"), QVariantList()}, {QStringLiteral("Other"), 7}}));
        WIFIService::setLocations(m_root.path() + QStringLiteral("/app"), m_template);
    }
    void TearDown() override { PasswordContainer::setDefaultCostsForTesting(std::nullopt); }

    void makeStore()
    {
        ASSERT_TRUE(WIFIService::createWIFIPlist().first);
        ASSERT_TRUE(WIFIService::encryptPlist(readAll(WIFIService::wifiInfoPath())).first);
    }
    // Decrypts the store from disk at each call. The check on ok does not stop the test, so a
    // failure is recorded and the returned dictionary is still used.
    QVariantMap read()
    {
        auto [dict, ok, message] = WIFIService::decrytWifiPlistInfo();
        EXPECT_TRUE(ok) << message.toStdString();
        return dict;
    }
    // Seals a plist under `passcode` as the store, as an older build did.
    void sealStore(const QVariantMap &root, const QString &passcode)
    {
        // sealStore may run without createWIFIPlist before it, so the directory may not exist yet.
        QDir().mkpath(QFileInfo(WIFIService::wifiInfoPath()).path());
        QFile f(WIFIService::wifiInfoPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*PasswordContainer::encrypt(PropertyList::toXml(root), passcode));
    }

    QTemporaryDir m_root;
    QString m_template;
};

TEST_F(WifiStore, CreateOnceFromTheTemplate)
{
    EXPECT_FALSE(WIFIService::hadWIFIPlist());
    EXPECT_EQ(WIFIService::createWIFIPlist(), std::make_pair(true, QString()));
    EXPECT_TRUE(WIFIService::hadWIFIPlist());
    // A second call refuses because the store already exists, so it cannot replace stored networks
    // with the empty template.
    EXPECT_EQ(WIFIService::createWIFIPlist(), std::make_pair(false, QStringLiteral("Create WIFI plist Fail")));

    WIFIService::setLocations(m_root.path() + QStringLiteral("/other"), m_root.path() + QStringLiteral("/none.plist"));
    EXPECT_EQ(WIFIService::createWIFIPlist(), std::make_pair(false, QStringLiteral("App no WIFI plist file")));
    // Only one directory level is created: app above works because its parent exists, while here
    // the parent, missing, does not.
    WIFIService::setLocations(m_root.path() + QStringLiteral("/missing/deeper"), m_template);
    EXPECT_EQ(WIFIService::createWIFIPlist(),
              std::make_pair(false, QStringLiteral("Create Application Support Dictonary Fail")));
}

TEST_F(WifiStore, ShippedTemplateStartsAnEmptyStore)
{
    Bundle::setMainRoot(Bundle::defaultRoot());
    WIFIService::setLocations(m_root.path() + QStringLiteral("/shipped"), QString());
    ASSERT_EQ(WIFIService::createWIFIPlist(), std::make_pair(true, QString()));
    ASSERT_TRUE(WIFIService::encryptPlist(readAll(WIFIService::wifiInfoPath())).first);
    QVariantMap dict = read();
    // The value must be a list even when it is empty, since new networks are added to it.
    EXPECT_EQ(dict.value(QStringLiteral("WIFI")).typeId(), QMetaType::QVariantList);
    WIFIService::addPlistDictonary(dict, {{QStringLiteral("Home"), QStringLiteral("aa")}});
    EXPECT_EQ(WIFIService::handleDictonary(read()).size(), 1);
}

TEST_F(WifiStore, RoundTripKeepsNoPasswordInTheClear)
{
    makeStore();
    QVariantMap dict = read();
    EXPECT_EQ(dict.value(QStringLiteral("Other")).toLongLong(), 7);
    WIFIService::addPlistDictonary(dict,
                                   {{QStringLiteral("Home"), QStringLiteral("aa:aa:aa:aa:aa:01")},
                                    {QStringLiteral("Cafe"), QStringLiteral("bb:bb:bb:bb:bb:01")}});
    auto rows = WIFIService::handleDictonary(read());
    ASSERT_EQ(rows.size(), 2);
    rows[0]->password = QStringLiteral("correct horse battery");
    rows[0]->isShowPassword = true;
    // The update works on the dictionary it is handed, so the test reads one that already holds
    // both rows.
    dict = read();
    WIFIService::updatePlistDictonary(dict, rows[0]);

    rows = WIFIService::handleDictonary(read());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->ssid, QStringLiteral("Home"));
    EXPECT_EQ(rows[0]->password, QStringLiteral("correct horse battery"));
    EXPECT_TRUE(rows[0]->isShowPassword);
    EXPECT_EQ(rows[0]->macAddress, QStringLiteral("aa:aa:aa:aa:aa:01"));
    // Rows built straight from the store have kind -1, which is neither nearby (0) nor history
    // (1).
    EXPECT_EQ(rows[0]->kind, -1);
    EXPECT_TRUE(rows[1]->password.isEmpty());
    EXPECT_FALSE(rows[1]->isShowPassword);
    EXPECT_EQ(read().value(QStringLiteral("Other")).toLongLong(), 7);

    // The raw bytes must show the container header but neither the password nor a network name, so
    // the whole list is sealed and not just the password field.
    const QByteArray onDisk = readAll(WIFIService::wifiInfoPath());
    EXPECT_TRUE(PasswordContainer::carriesHeader(onDisk));
    EXPECT_FALSE(onDisk.contains("correct horse"));
    EXPECT_FALSE(onDisk.contains("Home"));
    // The temporary working file must be gone once the reads and writes are over.
    EXPECT_FALSE(QFileInfo::exists(WIFIService::wifiTempInfoPath()));
    // Sealed under this installation's key, not the built-in passphrase.
    EXPECT_FALSE(PasswordContainer::decrypt(onDisk, QStringLiteral("918")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(WIFIService::keyPath()).constData(), &st), 0);
    // The key file must have exactly owner read and write. For the store below, the mask 0077
    // checks only that group and others have no rights.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(WIFIService::wifiInfoPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(WifiStore, JoinedNetworkKeepsAddressAndPasswordApart)
{
    makeStore();
    QVariantMap dict = read();
    WIFIService::addJoinedNetwork(dict, QStringLiteral("Home"), QStringLiteral("aa:aa:aa:aa:aa:01"),
                                  QStringLiteral("s3cret"));
    // Joining the same name and address again changes the existing entry: one entry remains, with
    // the newer password.
    dict = read();
    WIFIService::addJoinedNetwork(dict, QStringLiteral("Home"), QStringLiteral("aa:aa:aa:aa:aa:01"),
                                  QStringLiteral("newer"));
    const QVariantList entries = read().value(QStringLiteral("WIFI")).toList();
    ASSERT_EQ(entries.size(), 1);
    const QVariantMap e = entries.first().toMap();
    EXPECT_EQ(e.value(QStringLiteral("MacAddress")).toString(), QStringLiteral("aa:aa:aa:aa:aa:01"));
    EXPECT_EQ(e.value(QStringLiteral("Password")).toString(), QStringLiteral("newer"));
}

TEST_F(WifiStore, UpdateMatchesSsidAndAddress)
{
    // isShowPassword is a text here on purpose, and Extra is a key that the rows do not carry.
    const QVariantMap entry{{QStringLiteral("SSID"), QStringLiteral("Home")},
                            {QStringLiteral("MacAddress"), QStringLiteral("aa")},
                            {QStringLiteral("Password"), QStringLiteral("old")},
                            {QStringLiteral("isShowPassword"), QStringLiteral("yes")},
                            {QStringLiteral("Extra"), 1}};
    // Four list elements: two equal entries, a text, and a dictionary without a name. Reading
    // gives three rows, because the text is skipped while the nameless dictionary becomes a row
    // with an empty ssid.
    sealStore({{QStringLiteral("WIFI"),
                QVariantList{entry, entry, QStringLiteral("not a dict"),
                             QVariantMap{{QStringLiteral("Password"), QStringLiteral("p")}}}}},
              QStringLiteral("918"));
    auto rows = WIFIService::handleDictonary(read());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0]->isShowPassword); // a text is no boolean
    EXPECT_TRUE(rows[2]->ssid.isEmpty());

    struct Case {
        const char *mac;
        const char *wantPassword;
    };
    // The address bb matches no entry, so the old password must survive; aa matches both equal
    // entries, and both change. The case that changes nothing runs first, while the old password
    // is still in place.
    for (const Case &c : {Case{"bb", "old"}, Case{"aa", "new"}}) {
        QVariantMap dict = read();
        auto row = std::make_shared<WIFIInfos::wifiCateogry>(QStringLiteral("Home"), QStringLiteral("new"), true,
                                                             QString::fromUtf8(c.mac), 1);
        WIFIService::updatePlistDictonary(dict, row);
        const QVariantList list = read().value(QStringLiteral("WIFI")).toList();
        // Still four: the text that handleDictonary skips is kept when the list is written back.
        ASSERT_EQ(list.size(), 4);
        for (int i : {0, 1}) {
            EXPECT_EQ(list[i].toMap().value(QStringLiteral("Password")).toString(), QString::fromUtf8(c.wantPassword));
            // The update replaces fields inside the entry, so keys it does not know stay.
            EXPECT_EQ(list[i].toMap().value(QStringLiteral("Extra")).toInt(), 1);
        }
    }
    // The old store opened with the built-in passphrase; the write sealed it anew.
    EXPECT_FALSE(PasswordContainer::decrypt(readAll(WIFIService::wifiInfoPath()), QStringLiteral("918")));
}

TEST_F(WifiStore, UnreadableStoreIsNeverOverwritten)
{
    // Damaged or sealed under an unknown passphrase.
    sealStore({{QStringLiteral("WIFI"), QVariantList{QVariantMap{{QStringLiteral("SSID"), QStringLiteral("x")}}}}},
              QStringLiteral("some other passphrase"));
    const QByteArray before = readAll(WIFIService::wifiInfoPath());
    // read() expects ok, so a store that cannot be opened counts as a successful read with an
    // empty dictionary. Callers therefore cannot rely on ok alone to know that the stored networks
    // were read.
    QVariantMap dict = read();
    EXPECT_TRUE(dict.isEmpty());
    EXPECT_TRUE(WIFIService::handleDictonary(dict).isEmpty());
    // Given that empty dictionary, neither add nor update may write; otherwise the unreadable
    // networks would be replaced by a new list. The byte comparison below confirms it.
    WIFIService::addPlistDictonary(dict, {{QStringLiteral("Home"), QStringLiteral("aa")}});
    WIFIService::updatePlistDictonary(
        dict, std::make_shared<WIFIInfos::wifiCateogry>(QStringLiteral("x"), QStringLiteral("p"), false, QString(), 1));
    EXPECT_EQ(readAll(WIFIService::wifiInfoPath()), before);

    // A leftover working file goes on the next read; a missing store is an error.
    QFile leftover(WIFIService::wifiTempInfoPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    // Called for its side effect of removing the working file; the returned dictionary is not
    // needed.
    read();
    EXPECT_FALSE(QFileInfo::exists(WIFIService::wifiTempInfoPath()));
    QFile::remove(WIFIService::wifiInfoPath());
    auto [empty, ok, message] = WIFIService::decrytWifiPlistInfo();
    // Unlike a store that cannot be decrypted, one that does not exist is reported through ok and
    // a message.
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, QStringLiteral("get Data error"));
}

} // namespace
