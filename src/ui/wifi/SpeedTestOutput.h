#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the speed-test tool's standard output, which arrives in pieces that
// can split or join lines: whole lines only, each matched by its label.
// "Download:" and "Upload:" lines give those speeds; any other line with a
// colon and "ms" gives the delay. The value is the text after the first
// colon, as the tool wrote it (unit included), without the line end.
class SpeedTestOutput
{
public:
    struct Values {
        std::optional<QString> download;
        std::optional<QString> upload;
        std::optional<QString> delay;
    };

    // The values of the lines completed by `chunk`; a partial line waits
    // for the rest. Text that is not UTF-8 is dropped line by line.
    Values append(const QByteArray &chunk);
    // The values of a last line without its line end.
    Values finish();

    static Values parseLine(const QString &line);

private:
    QByteArray m_pending;
};
