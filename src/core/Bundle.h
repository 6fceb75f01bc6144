#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The application bundle: a folder of resources beside the executable
// (installed: <prefix>/share/zentidy next to <prefix>/bin; the build tree has
// the same shape). Its Info.plist names the edition.
class Bundle
{
public:
    explicit Bundle(QString root);

    // The running application's bundle. The root is found from the
    // executable's location unless a test has set it.
    static Bundle main();
    static void setMainRoot(const QString &root);
    static QString defaultRoot();

    const QString &root() const { return m_root; }

    // Read anew on each call; callers that need a value for the whole run keep it.
    std::optional<QVariantMap> infoDictionary() const;
    // The Info.plist's "CFBundleIdentifier" text, or `fallback` without one.
    QString bundleIdentifier(const QString &fallback = QStringLiteral("zentidy")) const;

    // Path of "<name>.<type>" in the bundle (optionally in a sub-folder or a
    // "<localization>.lproj" folder); empty when there is no such file.
    QString pathForResource(const QString &name, const QString &type, const QString &subdirectory = {}) const;
    QString pathForResource(const QString &name, const QString &type, const QString &subdirectory,
                            const QString &localization) const;

private:
    QString m_root;
};
