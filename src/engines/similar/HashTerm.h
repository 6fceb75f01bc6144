#pragma once

#include <QList>
#include <QtGlobal>

#include <vector>

// A picture's hash as the tree stores it: a list of integers compared
// position by position. A real difference hash holds only 0s and 1s and fits
// in 64 positions, so it is kept packed (position k is bit k) and compared
// with one popcount; any other list (the random values of an unreadable
// picture, or a longer one) keeps its values and is compared value by value.
class HashTerm
{
public:
    HashTerm() = default;
    explicit HashTerm(const QList<qint64> &values);
    HashTerm(std::initializer_list<qint64> values) : HashTerm(QList<qint64>(values)) {}
    // A binary list of `size` positions (at most 64) from its packed form.
    static HashTerm fromBits(quint64 bits, int size);

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool isPacked() const { return m_values.empty(); }
    quint64 bits() const { return m_bits; }
    qint64 at(int i) const { return isPacked() ? qint64((m_bits >> i) & 1u) : m_values[size_t(i)]; }
    QList<qint64> values() const;

    // The number of positions i below a.size() where a[i] differs from b[i].
    // Positions of b beyond a's length are ignored; positions of a beyond b's
    // length count as differing (a missing value equals nothing).
    static int distance(const HashTerm &a, const HashTerm &b);

    friend bool operator==(const HashTerm &a, const HashTerm &b)
    {
        return a.m_size == b.m_size && a.m_bits == b.m_bits && a.m_values == b.m_values;
    }

private:
    quint64 m_bits = 0;
    int m_size = 0;
    std::vector<qint64> m_values; // empty when packed
};
