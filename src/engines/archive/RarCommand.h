#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The "CreateRAR" command line, our own small archiver for the one call the
// application makes:  a -u -ep1 -m0 [-p<password>] <archive> <items...>
// It adds the items (folders with everything below them, by the names'
// bytes; symbolic links as links, never followed) to a RAR 5 archive,
// stored, creating the archive or updating an existing one; with -u an item
// already stored is replaced only when the file on disk is newer. A folder or
// file that cannot be read fails the run with its name. The new archive is
// written beside the old one and takes its place only while the old one is
// still the archive read (CheckedReplacement), so a failed run, or one
// whose archive another program changed meanwhile, leaves it as it was; a
// new archive never takes the place of a file that appeared meanwhile. Standard output ends with "Done\n" on success only.
namespace RarCommand {

enum ExitCode { Success = 0, FatalError = 2, BadCommandLine = 7, NoFiles = 10 };

struct Options {
    bool update = false;
    bool relativeToParent = false; // -ep1
    QByteArray password;
    QString archive;
    QStringList items;
};

// None (with the reason in `error`) for a command line outside the contract.
std::optional<Options> parse(const QStringList &arguments, QString *error);

using Print = std::function<void(const QByteArray &)>;
int run(const Options &options, const Print &out, const Print &err);

// The whole program: parse, then run.
int main(const QStringList &arguments, const Print &out, const Print &err);

} // namespace RarCommand
