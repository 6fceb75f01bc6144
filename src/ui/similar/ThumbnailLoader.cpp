/*
 * Serves thumbnails from a memory cache and decodes missing ones on two worker threads. A request
 * either returns the cached image or marks its key as pending and queues a decode. The result is
 * posted to the application object's thread, where finished() clears the pending mark, files the
 * key as cached or failed and emits ready. The workers touch none of these tables, which is why
 * they carry no lock.
 */
#include "ui/similar/ThumbnailLoader.h"

#include "engines/similar/PictureReducer.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Thumbnails held at once, in KiB of pixels (about 1 500 of 128 x 128).
constexpr int kCacheKiB = 72 * 1024;

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject *parent) : QObject(parent)
{
    // Two decoders leave the other cores to the interface and the clean.
    m_pool.setMaxThreadCount(2);
    m_cache.setMaxCost(kCacheKiB);
}

ThumbnailLoader::~ThumbnailLoader()
{
    // Queued decodes are dropped first, so the wait covers just the ones already running.
    m_pool.clear();
    m_pool.waitForDone();
}

ThumbnailLoader *ThumbnailLoader::shared()
{
    static QPointer<ThumbnailLoader> loader;
    if (!loader)
        loader = new ThumbnailLoader(QCoreApplication::instance());
    return loader;
}

QString ThumbnailLoader::keyOf(const QString &path, int size)
{
    // For example "128:/a/b.png": with the size in front, forget() finds a path at any size by its
    // ending.
    return QString::number(size) + QLatin1Char(':') + path;
}

QImage ThumbnailLoader::thumbnail(const QString &path, int size)
{
    const QString key = keyOf(path, size);
    if (const QImage *image = m_cache.object(key))
        return *image;
    // A failed key is not decoded again until forget() clears it.
    if (m_failed.contains(key) || m_pending.contains(key) || path.isEmpty() || size <= 0)
        return {};
    m_pending.insert(key, true);
    QPointer<ThumbnailLoader> self(this);
    // Later asks first: what is in view now goes before what was.
    m_pool.start(
        [self, key, path, size] {
            const QImage image = PictureReducer::thumbnail(path, size);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, path, size, image] {
                    if (self)
                        self->finished(key, path, size, image);
                },
                Qt::QueuedConnection);
        },
        ++m_priority);
    return {};
}

bool ThumbnailLoader::failed(const QString &path, int size) const
{
    return m_failed.contains(keyOf(path, size));
}

void ThumbnailLoader::forget(const QString &path)
{
    const QString suffix = QLatin1Char(':') + path;
    for (const QString &key : m_cache.keys())
        if (key.endsWith(suffix))
            m_cache.remove(key);
    for (auto it = m_failed.begin(); it != m_failed.end();)
        it = it.key().endsWith(suffix) ? m_failed.erase(it) : std::next(it);
}

void ThumbnailLoader::finished(const QString &key, const QString &path, int size, const QImage &image)
{
    m_pending.remove(key);
    // The cost is in KiB like the limit, and at least 1, because an image under 1024 bytes would
    // divide to 0 and not count.
    ++m_decoded;
    if (image.isNull())
        m_failed.insert(key, true);
    else
        m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    emit ready(path, size);
}
