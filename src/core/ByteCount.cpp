/*
 * Turns a byte count into display text using integer arithmetic alone, so no floating-point error
 * can tip a rounding. Small counts are answered directly; larger ones climb the unit table until
 * the rounded value fits.
 */
#include "core/ByteCount.h"

namespace {

struct Unit {
    const char *name;
    int decimals;
};

constexpr Unit kUnits[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};

QString formatScaled(unsigned __int128 scaled, int decimals)
{
    unsigned __int128 pow10 = 1;
    for (int i = 0; i < decimals; ++i)
        pow10 *= 10;
    const auto whole = quint64(scaled / pow10);
    auto frac = quint64(scaled % pow10);
    QString text = QString::number(whole);
    if (frac != 0) {
        // The padding keeps leading zeros: 1205 with two decimals has the remainder 5, which
        // becomes "05" and gives 12.05.
        QString digits = QString::number(frac).rightJustified(decimals, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

} // namespace

QString ByteCount::string(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // Adding 1 before negating keeps the lowest qint64 from overflowing, as its positive
    // counterpart does not fit the type.
    const unsigned __int128 magnitude = bytes < 0 ? (unsigned __int128)(-(bytes + 1)) + 1 : (unsigned __int128)bytes;
    if (magnitude == 1)
        return sign + QStringLiteral("1 byte");
    if (magnitude < 1000)
        return sign + QString::number(quint64(magnitude)) + QStringLiteral(" bytes");

    unsigned __int128 divisor = 1000;
    for (size_t i = 0; i < std::size(kUnits); ++i, divisor *= 1000) {
        unsigned __int128 pow10 = 1;
        for (int d = 0; d < kUnits[i].decimals; ++d)
            pow10 *= 10;
        // round half up in the unit's last shown digit
        const unsigned __int128 scaled = (magnitude * pow10 * 2 + divisor) / (divisor * 2);
        const bool last = i + 1 == std::size(kUnits);
        // The test uses the rounded value: 999500 bytes round to 1000 KB, so the loop moves on and
        // gives 1 MB.
        if (scaled >= 1000 * pow10 && !last)
            continue;
        return sign + formatScaled(scaled, kUnits[i].decimals) + QLatin1Char(' ') + QLatin1String(kUnits[i].name);
    }
    return {};
}
