#pragma once

#include "core/ScanKinds.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <optional>
#include <utility>

// Base of the scanning, cleaning and feature services (class-level members
// only). It owns the scan-state table and the path helpers.
class Service
{
public:
    // The twin of ::ScanState; the table stores raw values, so both read alike.
    using ScanState = ::ScanState;

    // The scan-state table: feature identifier -> raw ScanState. Scanners write
    // start and end, screens write suspend, walkers read it for every item.
    // One lock guards it; each operation is one access under that lock.
    class ScanStatus
    {
    public:
        ScanStatus() = delete;

        static std::optional<int> value(qint64 feature);
        static void setValue(qint64 feature, int raw);
        static void setValue(qint64 feature, ScanState state) { setValue(feature, rawValue(state)); }
        static bool contains(qint64 feature);
        // How many scans of the feature have started (writes of start): what
        // a screen tells of the last scan's results holds while this stays.
        static quint64 starts(qint64 feature);

        // A reader for one walking thread: tells whether the feature's entry
        // reads suspend, taking the lock only after a write to the table, so
        // reading it for every item costs one atomic load.
        class Watch
        {
        public:
            explicit Watch(qint64 feature) : m_feature(feature) {}
            bool isSuspended();

        private:
            qint64 m_feature;
            quint64 m_seen = ~quint64(0);
            bool m_suspended = false;
        };

        // Tests only: empty the table.
        static void resetForTesting();
    };

    // URL (or URL text) -> the plain path the file calls take: every "file://"
    // removed, every "%20" made a space, then the percent-encoding undone.
    // Text that cannot be decoded (a "%" without two hexadecimal digits, or
    // bytes that are not UTF-8) gives the empty text, never the undecoded
    // text: "" names nothing, so a caller can neither delete nor scan the
    // wrong item by accident. Every path helper of the system uses this rule.
    static QString handleURLToString(const QUrl &url);
    static QString handlleStringToString(const QString &url);
    // The same rule, except that bytes that are not UTF-8 are kept as
    // decodeFileName keeps them. Only for code that reaches the file through
    // encodeFileName (QFile and QDir would name another file).
    static QString localFilePath(const QUrl &url);

    // File-system bytes <-> path text, losslessly: UTF-8 where the bytes are
    // UTF-8, and each byte that is not stands as the lone surrogate
    // U+DC80..U+DCFF, which encodeFileName turns back into that byte. (Qt's
    // own QFile::decodeName puts U+FFFD in their place, which names another
    // file or none.) Every file call on a path text goes through encodeFileName.
    static QString decodeFileName(const QByteArray &bytes);
    static QByteArray encodeFileName(const QString &path);

protected:
    Service() = default;

private:
    static std::optional<QByteArray> pathBytes(const QString &url);
};

// Base of the first-generation services.
class Services
{
public:
    // The same rule as Service::handlleStringToString.
    static QString handleString(const QString &path) { return Service::handlleStringToString(path); }

    // Selected bytes and items of one module of the first-generation list.
    static std::pair<qint64, qint64> calculateModuleSizeAndNumber(qint64 moduleIndex);

protected:
    Services() = default;
};
