#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

namespace testsupport {

// A bundle under a temporary folder for one test: every resource of the
// built bundle (linked, not copied) with the test Info.plist of
// tests/fixtures/bundle, made the main bundle while it lives. A test may
// replace any resource; the built bundle itself is never touched.
class TestBundle
{
public:
    TestBundle();
    ~TestBundle();
    TestBundle(const TestBundle &) = delete;
    TestBundle &operator=(const TestBundle &) = delete;

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Rewrites Info.plist and forgets the edition read so far.
    void setInfo(const QVariantMap &info);
    // The fixture Info.plist with some keys changed.
    void setEdition(const QString &fileName, const QString &company);
    void writePlist(const QString &relative, const QVariant &value);
    void remove(const QString &relative);

    static QString builtBundleDir();

private:
    void materialize(const QString &relative);

    QTemporaryDir m_dir;
};

} // namespace testsupport
