#pragma once

#include <QString>
#include <QtGlobal>

// Byte counts as the desktop's file views show them: decimal units
// (1 KB = 1000 bytes), "Zero KB" for nothing, "1 byte", "N bytes" below
// 1 KB, whole KB, MB with one decimal, GB and larger with two; trailing
// zeros dropped, halves rounded up, a value that rounds to 1000 of a unit
// shown in the next unit. Every screen formats sizes through this.
class ByteCount
{
public:
    ByteCount() = delete;
    static QString string(qint64 bytes);
};
