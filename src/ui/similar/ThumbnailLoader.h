#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

// Thumbnails of pictures for the similar-picture pages, decoded away from
// the interface thread at the size they are shown, and kept by path and
// size. A list asks for what it paints; a thumbnail not made yet comes back
// null and `ready` tells when it is there, so painting never waits on a
// disk or a decoder. The latest asks are decoded first: rows scrolled past
// do not hold up the rows in view.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // The one loader the pages share.
    static ThumbnailLoader *shared();

    // The thumbnail when made; a null image while it is being made or when
    // the file is no readable picture (`failed` tells which).
    QImage thumbnail(const QString &path, int size);
    bool failed(const QString &path, int size) const;
    // Forgets what was made (a cleaned picture's thumbnail is not kept).
    void forget(const QString &path);
    // Tests only: no decode is running or waiting.
    bool idle() const { return m_pending.isEmpty(); }
    int decodedCount() const { return m_decoded; }

signals:
    void ready(const QString &path, int size);

private:
    void finished(const QString &key, const QString &path, int size, const QImage &image);
    static QString keyOf(const QString &path, int size);

    QThreadPool m_pool;
    QCache<QString, QImage> m_cache;
    QHash<QString, bool> m_pending;
    QHash<QString, bool> m_failed;
    int m_priority = 0;
    int m_decoded = 0;
};
