/*
 * Turns an escaped key-file value into plain text in one left-to-right pass, so a character
 * produced by one escape is never read as the start of another.
 */
#include "core/KeyFileText.h"

namespace keyfiletext {

QString unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar e = value.at(++i);
        switch (e.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        default: out.append(e); break;
        }
    }
    return out;
}

} // namespace keyfiletext
