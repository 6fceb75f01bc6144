#pragma once

#include <QStringList>

// One sub-command of zentidy-bench. Each driver file registers its own with
// a static BenchCommand, so drivers stay in their own files.
class BenchCommand
{
public:
    using Run = int (*)(const QStringList &arguments);

    BenchCommand(const char *name, const char *usage, Run run);

    static const BenchCommand *find(const QString &name);
    static QStringList usages();

    const char *name;
    const char *usage;
    Run run;
};
