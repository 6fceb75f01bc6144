#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Removes applications through their installers: a package through
// PackageKit on the system bus (RemovePackages, which polkit authorizes), a
// Flatpak application through "flatpak uninstall". Never through a shell.
class AppRemoval : public QObject
{
    Q_OBJECT
public:
    struct Outcome {
        QString removal; // "package:NAME" or "flatpak:ID" as asked
        bool removed = false;
        QString message; // for the user when not removed
    };
    using Done = std::function<void(const QList<Outcome> &)>;

    // One after another; `done` on this thread once every removal has ended.
    // A removal text of any other kind fails at once.
    static void remove(const QStringList &removals, Done done);

    // Whether `removal` is one this class carries out.
    static bool isInstallerRemoval(const QString &removal);

    // Tests: the bus PackageKit is asked on (the system bus when empty) and
    // the flatpak program (found on PATH when empty).
    static void setBusForTesting(const QString &address);
    static void setFlatpakForTesting(const QString &program);

private:
    AppRemoval(QStringList removals, Done done);
    void next();
    void finishOne(bool removed, const QString &message);

    // PackageKit's steps, each a transaction of its own.
    void createTransaction(std::function<void(const QString &path)> then);
    void resolve(const QString &path);
    void removePackages(const QString &path);
    void flatpakUninstall(const QString &id, bool user);
    bool listen(const QString &path);
    void forget();

private slots:
    void onPackage(uint info, const QString &packageId, const QString &summary);
    void onErrorCode(uint code, const QString &details);
    void onFinished(uint exit, uint runtime);

private:
    enum class Step { None, Resolve, Remove };

    QDBusConnection m_bus;
    QStringList m_removals;
    Done m_done;
    QList<Outcome> m_outcomes;
    QString m_current;
    QString m_package;
    Step m_step = Step::None;
    QString m_transaction;
    QStringList m_packageIds;
    QString m_error;
};
