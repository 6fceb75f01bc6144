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
    // The caller reads the output once the run is over: a line an item need
    // not be a write an item. Errors go out at once.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    auto print = [](std::FILE *stream) {
        return [stream](const QByteArray &bytes) {
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
            if (stream != stdout)
                std::fflush(stream);
        };
    };
    const int status = RarCommand::main(arguments, print(stdout), print(stderr));
    std::fflush(stdout);
    return status;
}
