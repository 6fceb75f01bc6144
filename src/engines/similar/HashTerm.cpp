/*
 * Keeps short binary lists in one 64-bit word and other lists as plain values, and measures the
 * distance between any two of them. The form is chosen on construction, and the popcount route
 * needs both sides packed.
 */
#include "engines/similar/HashTerm.h"

#include <algorithm>
#include <bit>

namespace {

quint64 lowMask(int n)
{
    // Shifting a 64-bit value by 64 is undefined, so a full mask is answered separately; n = 3
    // gives binary 111.
    return n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
}

} // namespace

HashTerm::HashTerm(const QList<qint64> &values) : m_size(int(values.size()))
{
    const bool binary = std::all_of(values.begin(), values.end(), [](qint64 v) { return v == 0 || v == 1; });
    if (binary && values.size() <= 64) {
        for (int i = 0; i < m_size; ++i)
            if (values[i])
                m_bits |= quint64(1) << i;
        return;
    }
    m_values.assign(values.begin(), values.end());
}

HashTerm HashTerm::fromBits(quint64 bits, int size)
{
    HashTerm term;
    term.m_size = std::clamp(size, 0, 64);
    // Equality compares whole words, so stray bits above the size must be cleared.
    term.m_bits = bits & lowMask(term.m_size);
    return term;
}

QList<qint64> HashTerm::values() const
{
    QList<qint64> out;
    out.reserve(m_size);
    for (int i = 0; i < m_size; ++i)
        out.append(at(i));
    return out;
}

int HashTerm::distance(const HashTerm &a, const HashTerm &b)
{
    const int common = std::min(a.m_size, b.m_size);
    int d = a.m_size - common;
    if (a.isPacked() && b.isPacked())
        return d + std::popcount((a.m_bits ^ b.m_bits) & lowMask(common));
    for (int i = 0; i < common; ++i)
        if (a.at(i) != b.at(i))
            ++d;
    return d;
}
