#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

#include <sys/types.h>
#include <optional>

struct CommandResult {
    bool started = false;        // the program was found, trusted and ran
    bool exitedNormally = false; // it ended by itself (not by a signal or the time limit)
    int exitCode = -1;
    QByteArray output; // its standard output
    QString error;     // why it did not start or finish

    bool succeeded() const { return started && exitedNormally && exitCode == 0; }
    // The output as text; none when it is not UTF-8.
    std::optional<QString> outputText() const;
};

// Runs the helper's commands as processes with an argument vector (never a
// shell). Only an executable that nobody but root (or the helper's own user)
// can change is run, since it runs with the helper's rights.
class HelperCommand
{
public:
    static constexpr std::chrono::milliseconds kNoLimit{-1};

    // Standard error goes to the helper's; standard input is closed.
    static CommandResult run(const QString &program, const QStringList &arguments,
                             std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The same with the rights of user `uid` (its groups and no others);
    // a user the password database does not know runs nothing.
    static CommandResult runAsUser(const QString &program, const QStringList &arguments, uint uid,
                                   std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Starts the program and lets it run on by itself.
    static bool startDetached(const QString &program, const QStringList &arguments, QString *error);

private:
    struct Identity {
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
    };
    static CommandResult runWith(const QString &program, const QStringList &arguments, std::chrono::milliseconds limit,
                                 const std::optional<Identity> &identity);

public:
    // The resolved path when the file is an executable owned by root or the
    // helper's user and neither it nor its folder is writable by others.
    static QString trustedExecutable(const QString &program, QString *why = nullptr);
};
