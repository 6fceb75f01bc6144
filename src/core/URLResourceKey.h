/*
 * Names the file values a walk may read and packs a choice of them into a bitset, one bit per
 * enumerator, so that membership tests and comparisons are cheap.
 */
#pragma once

#include <QList>

#include <bitset>

// The file resource values a walk can be asked to read for each item.
enum class URLResourceKey {
    LocalizedName,
    Path,
    FileSize,
    CustomIcon,
    EffectiveIcon,
    IsRegularFile,
    TypeIdentifier,
    ContentModificationDate,
    CreationDate,
    IsDirectory,
    IsPackage,
    IsHidden,
    LocalizedTypeDescription,
};

// Holds while the enumerators count up from 0 and LocalizedTypeDescription is last: 12 + 1 = 13
// bits. A key added after it would make set and test throw std::out_of_range.
constexpr int kURLResourceKeyCount = int(URLResourceKey::LocalizedTypeDescription) + 1;

// A set of keys.
class URLResourceKeys
{
public:
    URLResourceKeys() = default;
    URLResourceKeys(std::initializer_list<URLResourceKey> keys)
    {
        for (URLResourceKey k : keys)
            insert(k);
    }
    explicit URLResourceKeys(const QList<URLResourceKey> &keys)
    {
        for (URLResourceKey k : keys)
            insert(k);
    }

    void insert(URLResourceKey k) { m_bits.set(size_t(k)); }
    bool contains(URLResourceKey k) const { return m_bits.test(size_t(k)); }
    bool isEmpty() const { return m_bits.none(); }
    friend bool operator==(const URLResourceKeys &, const URLResourceKeys &) = default;

private:
    std::bitset<kURLResourceKeyCount> m_bits;
};
