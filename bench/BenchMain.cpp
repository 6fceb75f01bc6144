// zentidy-bench COMMAND ARGS...: runs one engine on real input and prints one
// JSON line with what it did and how long it took.
#include "BenchCommand.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {

// The list is a local static so that it is built on first use: the drivers' BenchCommand objects
// are constructed before main, in an order between files that C++ leaves open, and a plain global
// could still be unbuilt.
std::vector<const BenchCommand *> &registry()
{
    static std::vector<const BenchCommand *> commands;
    return commands;
}

} // namespace

BenchCommand::BenchCommand(const char *name, const char *usage, Run run) : name(name), usage(usage), run(run)
{
    registry().push_back(this);
}

const BenchCommand *BenchCommand::find(const QString &name)
{
    for (const BenchCommand *command : registry())
        if (name == QLatin1String(command->name))
            return command;
    return nullptr;
}

QStringList BenchCommand::usages()
{
    QStringList lines;
    for (const BenchCommand *command : registry())
        lines.append(
            QStringLiteral("zentidy-bench %1 %2").arg(QLatin1String(command->name), QLatin1String(command->usage)));
    return lines;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // The empty list is tested first, because takeFirst needs an element. It also removes the
    // name, so the driver gets only its own arguments; an unknown name ends in the usage text, as
    // no name does.
    const BenchCommand *command = arguments.isEmpty() ? nullptr : BenchCommand::find(arguments.takeFirst());
    if (!command) {
        std::fprintf(stderr, "usage:\n  %s\n", qPrintable(BenchCommand::usages().join(QStringLiteral("\n  "))));
        return 2;
    }
    return command->run(arguments);
}
