#pragma once

#include "engines/hider/HideInfo.h"
#include "engines/hider/HideService.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A temporary home with the application's data folder under it, cheap key
// derivation and a passcode set; the step hook and the overrides are undone
// after each test.
class HiderFixture : public ::testing::Test
{
public:
    static const QString kPasscode;

protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const { return m_paths->home(); }
    // A user file under the home, made with `content`.
    QString userFile(const QString &relative, const QByteArray &content) const;
    static QByteArray read(const QString &path);
    static bool exists(const QString &path);
    static unsigned mode(const QString &path);
    // The vault's item files (named by numbers).
    QStringList vaultItems() const;
    // Every entry of the vault folder, at every depth.
    QStringList vaultEntries() const;

    // The sealed index, created and checked.
    void createIndex();
    QVariantMap openIndex() const;
    // A record as the list screen makes it for a chosen file.
    HideInfoRef newRecord(const QString &file, HideService::HideKind kind, const QVariantMap &dict) const;
    // Protects `file` through the list screen's step and returns the record read back from the index.
    HideInfoRef protect(const QString &file, HideService::HideKind kind, QVariantMap &dict) const;
    // A record of `file` to protect: new, or (`again`) protected once and
    // shown since, the file's content checked to be `content`.
    HideInfoRef toProtect(const QString &file, HideService::HideKind kind, bool again, const QByteArray &content,
                          QVariantMap &dict) const;
    // The list screen's step that protects it: the first, or again.
    static HideResult protectStep(QVariantMap &dict, HideInfo &info, bool again);
    // The stored index (and its previous version) sealed anew under
    // `passcode`, as a vault copied back from elsewhere would be: the held
    // passcode no longer opens it.
    void resealIndex(const QString &passcode);
    // The vault's items sealed anew as well: nothing in it opens with the
    // held passcode.
    void resealVault(const QString &passcode);
    // Records of one kind read from the stored index, by number.
    HideInfoRef stored(HideService::HideKind kind, qint64 finder) const;

private:
    QTemporaryDir m_root;
    std::unique_ptr<Paths> m_paths;
};
