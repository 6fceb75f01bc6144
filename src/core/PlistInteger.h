#pragma once

#include <QVariant>

// A property-list integer, whatever width it was made with (a real or a
// boolean is not one).
inline bool isPlistInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}
