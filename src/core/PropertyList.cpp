/*
 * Converts between property-list bytes and QVariant trees by way of libplist's node tree. Reading
 * parses the bytes into nodes, which toVariant copies recursively into Qt values; writing builds
 * nodes with fromVariant and prints them as XML. The node tree lives only for the duration of a
 * call: PlistPtr frees the root, and the children go with it, so no returned value may point into
 * it.
 */
#include "core/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <memory>

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
const qint64 kAppleEpochOffset = 978307200;

struct PlistDeleter {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// Copies a node and everything below it. The node stays the caller's, and a node type without a
// case gives an invalid QVariant.
QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return bool(v);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return qint64(v); // negative integers travel as their two's complement
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_STRING: {
        char *s = nullptr;
        plist_get_string_val(node, &s);
        // libplist hands out a malloc'd copy, so it is freed here once QString has its own. A null
        // string reads as empty.
        QString v = QString::fromUtf8(s ? s : "");
        free(s);
        return v;
    }
    case PLIST_DATA: {
        char *d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray v(d, qsizetype(len));
        free(d);
        return v;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Widened to 64 bits before the offset and the factor are applied, as the result does not
        // fit 32. For example, 0 s and 500000 µs give 978307200500 ms.
        const qint64 ms = (qint64(sec) + kAppleEpochOffset) * 1000 + usec / 1000;
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            // The key is a copy to be freed on each turn, while the value still belongs to the
            // dict. A null key marks the end.
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(value));
            free(key);
        }
        free(it);
        return map;
    }
    default: return {};
    }
}

// Builds a new node tree that the caller must free or attach to a parent.
plist_t fromVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return plist_new_bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    // A negative number wraps: -1 is handed over as 18446744073709551615, and the cast to qint64
    // in toVariant gives -1 again.
    case QMetaType::ULong: return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return plist_new_data(b.constData(), uint64_t(b.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kAppleEpochOffset * 1000;
        // Rounds down, so that the fraction is never negative before 2001. For example, -1 ms
        // gives -1 s and 999000 µs, where plain division would give 0 s and a negative remainder.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        // Appending passes the new child to the array, so it must not be freed here; the dict
        // below owns its values in the same way.
        for (const QVariant &item : v.toList())
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        return dict;
    }
    // Every other type is written as its text, and an invalid QVariant as an empty string.
    default: return plist_new_string(v.toString().toUtf8().constData());
    }
}

} // namespace

std::optional<QVariant> PropertyList::fromData(const QByteArray &data)
{
    // libplist takes a 32-bit length, so larger data is refused before the cast below could cut
    // its size short.
    if (data.isEmpty() || data.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return std::nullopt;
    PlistPtr owner(root);
    return toVariant(root);
}

std::optional<QVariant> PropertyList::readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromData(f.readAll());
}

QByteArray PropertyList::toXml(const QVariant &value)
{
    // Owns the nodes until the XML has been copied into the result; the text buffer is libplist's
    // own and goes back through its matching free.
    PlistPtr root(fromVariant(value));
    char *xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(root.get(), &xml, &len);
    QByteArray out(xml, qsizetype(len));
    plist_to_xml_free(xml);
    return out;
}
