#pragma once

// Fixture trees for the junk scanners: a home folder under a temporary root
// laid out by one of Paths' tables (macOS or Linux), with Paths::current(),
// the home-folder look-up, the locale provider and the volume list all
// pointing at it. Nothing outside the temporary folder is read or changed.

#include "ScanHarness.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "platform/FixedLocaleProvider.h"
#include "platform/Volumes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace junkfixtures {

inline QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path.endsWith('/') ? path : path + '/');
}

// One category of a hand-made feature: its kind, check mark and roots (each
// a path; `types` gives the roots' type words, "Folder" where missing).
struct CategoryFixture {
    CategoryFixture(CategoryKind kind, int state, QStringList roots, QStringList types = {}, QString title = {})
        : kind(kind), state(state), roots(std::move(roots)), types(std::move(types)), title(std::move(title))
    {}

    CategoryKind kind;
    int state;
    QStringList roots;
    QStringList types;
    QString title;
};

inline FeatureInfo junkFeature(qint64 finder, const QList<CategoryFixture> &fixtures)
{
    QList<CategoryURL> urls;
    QList<CategoryInfo> categories;
    for (qsizetype i = 0; i < fixtures.size(); ++i) {
        const CategoryFixture &s = fixtures.at(i);
        QList<urlInfo> roots;
        for (qsizetype r = 0; r < s.roots.size(); ++r) {
            const QString &path = s.roots.at(r);
            const bool file = QFileInfo(path).isFile();
            roots.append(urlInfo(1, file ? QUrl::fromLocalFile(path) : folderURL(path),
                                 r < s.types.size() ? s.types.at(r) : QStringLiteral("Folder")));
        }
        urls.append(CategoryURL(i, roots, "icon"));
        categories.append(CategoryInfo(s.state, i, s.title.isEmpty() ? QStringLiteral("c%1").arg(i) : s.title, "image",
                                       std::nullopt, 0, "about", s.kind, {}));
    }
    return FeatureInfo(finder, FeatureKind::Clean, 1, "image", std::nullopt, "feature", "about", urls, categories);
}

// Writes a property list (XML), creating its folder.
inline void writePlist(const QString &path, const QVariant &value)
{
    testsupport::makeDir(QFileInfo(path).absolutePath());
    ASSERT_TRUE(testsupport::writePlist(path, value)) << path.toStdString();
}

// Records of one category by path below `base`.
inline QMap<QString, DetailInfoRef> byPath(const QList<DetailInfoRef> &records, const QString &base)
{
    QMap<QString, DetailInfoRef> out;
    for (const DetailInfoRef &d : records) {
        QString path = Service::handleURLToString(d->url);
        if (path.endsWith('/'))
            path.chop(1);
        out.insert(path.mid(base.size() + 1), d);
    }
    return out;
}

class JunkHome : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    // Lays the fixture out by `table`; call first in every test.
    void layOut(Paths::Table table)
    {
        paths = std::make_unique<Paths>(Paths::forRoot(tmp.path(), table, QStringLiteral("tester")));
        Paths::setCurrentForTesting(paths.get());
        const QString h = paths->home();
        FolderInfo::setUserHomeDirectoryProvider([h] { return h; });
        testsupport::makeDir(h);
        Service::ScanStatus::resetForTesting();
        locale.available = {"en", "en_US", "en_GB", "fr", "fr_CA", "de", "ja", "zh_Hans", "zh_Hans_CN"};
        LocaleProvider::setCurrentForTesting(&locale);
        volumes = std::make_unique<Volumes>(tmp.path());
        Volumes::setCurrentForTesting(volumes.get());
        mountinfo = "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
        testsupport::writeFile(tmp.path() + "/proc/self/mountinfo", mountinfo);
    }

    void TearDown() override
    {
        Paths::setCurrentForTesting(nullptr);
        FolderInfo::setUserHomeDirectoryProvider({});
        LocaleProvider::setCurrentForTesting(nullptr);
        Volumes::setCurrentForTesting(nullptr);
        Service::ScanStatus::resetForTesting();
    }

    QString home(const QString &relative = {}) const
    {
        return relative.isEmpty() ? paths->home() : paths->home() + '/' + relative;
    }
    QString at(Paths::Location location) const { return paths->path(location); }

    // A mounted volume: its mountinfo line, its block device's removable flag
    // and its folder under the temporary root. Answers the volume's machine path.
    QString mount(const QString &name, const QString &fsType, bool removable)
    {
        const QString base =
            paths->table() == Paths::Table::MacOS ? QStringLiteral("/Volumes/") : QStringLiteral("/media/tester/");
        const QString point = base + name;
        const int minor = 16 * ++m_devices;
        const QString majorMinor = QStringLiteral("8:%1").arg(minor + 1);
        QString escaped = point;
        escaped.replace(' ', "\\040");
        mountinfo += QStringLiteral("%1 1 %2 / %3 rw,nosuid - %4 /dev/sd%5 rw\n")
                         .arg(10 + m_devices)
                         .arg(majorMinor, escaped, fsType, QChar('a' + m_devices))
                         .toUtf8();
        testsupport::writeFile(tmp.path() + "/proc/self/mountinfo", mountinfo);
        const QString disk = tmp.path() + "/sys/devices/virtual/sd" + QChar('a' + m_devices);
        testsupport::writeFile(disk + "/removable", removable ? "1\n" : "0\n");
        testsupport::writeFile(disk + "/part1/partition", "1\n");
        testsupport::makeDir(tmp.path() + "/sys/dev/block");
        EXPECT_TRUE(QFile::link(disk + "/part1", tmp.path() + "/sys/dev/block/" + majorMinor));
        testsupport::makeDir(tmp.path() + point);
        return point;
    }
    // The folder of a volume's machine path inside the fixture.
    QString onDisk(const QString &machinePath) const { return tmp.path() + machinePath; }

    QTemporaryDir tmp;
    std::unique_ptr<Paths> paths;
    FixedLocaleProvider locale;
    std::unique_ptr<Volumes> volumes;
    QByteArray mountinfo;

private:
    int m_devices = 0;
};

// A bundle whose first-generation module list is `modules`, for the life of the guard.
class ModuleListGuard
{
public:
    explicit ModuleListGuard(QList<Module> modules)
    {
        EXPECT_TRUE(m_dir.isValid());
        writePlist(m_dir.filePath("Info.plist"), QVariantMap{{"File Name", "Tst"}, {"Company", "quorvex"}});
        writePlist(m_dir.filePath("TstModules.plist"), QVariantList{});
        Bundle::setMainRoot(m_dir.path());
        AppModuleService::resetForTesting();
        AppModuleService::resetModulesForTesting();
        AppModuleService::appModules() = std::move(modules);
    }
    ~ModuleListGuard()
    {
        AppModuleService::resetModulesForTesting();
        AppModuleService::resetForTesting();
        Bundle::setMainRoot(testsupport::fixture("bundle"));
    }
    ModuleListGuard(const ModuleListGuard &) = delete;
    ModuleListGuard &operator=(const ModuleListGuard &) = delete;

    static const QList<Category> &categories(qint64 module)
    {
        return *AppModuleService::appModules()[module].categories;
    }

private:
    QTemporaryDir m_dir;
};

// Runs `body` where folder permissions apply: directly for an ordinary
// account; when the test runs as root, in a child process that first opens
// the fixture `tree` to others and then becomes "nobody". `body` only reads.
template <typename Body>
void withoutRoot(const QString &tree, Body body)
{
    if (geteuid() != 0) {
        body();
        return;
    }
    EXPECT_EXIT(
        {
            if (chmod(QFile::encodeName(tree).constData(), 0755) != 0 || setgroups(0, nullptr) != 0
                || setgid(65534) != 0 || setuid(65534) != 0)
                std::_Exit(2);
            body();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A concurrent queue that holds its work items until release(), so a test
// can act between a scan's start and its first walk.
class HeldQueue : public DispatchQueue
{
public:
    HeldQueue() : DispatchQueue(QStringLiteral("scanDispatch"), DispatchQoS::Default) {}
    bool isSerial() const override { return false; }
    void async(Work work) override
    {
        std::lock_guard lock(m_mutex);
        if (m_released)
            m_target->async(std::move(work));
        else
            m_held.push_back(std::move(work));
    }
    void sync(Work work) override { work(); }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        for (Work &w : m_held)
            m_target->async(std::move(w));
        m_held.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<Work> m_held;
    bool m_released = false;
    DispatchQueueRef m_target =
        DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
};

// For tests run once per layout.
class JunkHomeByTable : public JunkHome, public ::testing::WithParamInterface<Paths::Table>
{
protected:
    void SetUp() override
    {
        JunkHome::SetUp();
        layOut(GetParam());
    }
};

inline std::string tableName(const ::testing::TestParamInfo<Paths::Table> &info)
{
    return info.param == Paths::Table::MacOS ? "MacOS" : "Linux";
}

} // namespace junkfixtures
