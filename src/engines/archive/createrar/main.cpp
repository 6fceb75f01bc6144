// CreateRAR: the archiver the application runs to pack items into a RAR
// archive (see RarCommand.h for the command line).

#include "core/Service.h"
#include "engines/archive/RarCommand.h"

#include <QStringList>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QStringList arguments;
    bool switches = true;
    for (int i = 1; i < argc; ++i) {
        const size_t len = std::strlen(argv[i]);
        arguments.append(Service::decodeFileName(QByteArray(argv[i], qsizetype(len))));
        if (switches && std::strcmp(argv[i], "--") == 0)
            switches = false;
        // Other users can read a process's arguments while it runs; the
        // password is overwritten in place as soon as it has been copied.
        if (switches && i > 1 && len > 2 && argv[i][0] == '-' && argv[i][1] == 'p')
            std::memset(argv[i] + 2, 'x', len - 2);
        else if (switches && i > 1 && argv[i][0] != '-')
            switches = false;
    }
    auto print = [](std::FILE *stream) {
        return [stream](const QByteArray &bytes) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
            std::fflush(stream);
        };
    };
    return RarCommand::main(arguments, print(stdout), print(stderr));
}
