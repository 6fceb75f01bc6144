#include "engines/similar/PictureReducer.h"

#include "core/Service.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

namespace {

// Interlaced PNGs must be held whole; past this they count as unreadable.
constexpr qint64 kMaxWholeImageBytes = qint64(1) << 30;

// A header may claim any size (65,000 x 65,000 costs gigabytes and many
// seconds to read): pictures above this many pixels count as unreadable,
// judged from the header before anything is decoded.
std::atomic<qint64> g_maxPixels{PictureReducer::kMaxPixels};

// The memory all pictures being decoded at once may take. A decode reserves
// what it will hold before it allocates and waits while others hold the
// rest, so a pool of decoders cannot add up to more than this.
class DecodeBudget
{
public:
    static DecodeBudget &shared()
    {
        static DecodeBudget *budget = new DecodeBudget; // decoders may still run at exit
        return *budget;
    }

    // False, at once, for a need larger than the whole budget.
    bool acquire(qint64 bytes)
    {
        if (bytes > PictureReducer::kDecodeBudgetBytes)
            return false;
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [&] { return m_used + bytes <= PictureReducer::kDecodeBudgetBytes; });
        m_used += bytes;
        return true;
    }

    void release(qint64 bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            m_used -= bytes;
        }
        m_freed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_used = 0;
};

// A share of the budget, held for one decode.
class Reservation
{
public:
    Reservation() = default;
    Reservation(const Reservation &) = delete;
    Reservation &operator=(const Reservation &) = delete;
    ~Reservation() { reset(); }

    // Holds `bytes` in place of what was held before.
    bool take(qint64 bytes)
    {
        reset();
        if (!DecodeBudget::shared().acquire(bytes))
            return false;
        m_bytes = bytes;
        return true;
    }

    void reset()
    {
        if (m_bytes > 0)
            DecodeBudget::shared().release(m_bytes);
        m_bytes = 0;
    }

private:
    qint64 m_bytes = 0;
};

bool withinPixelBudget(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= g_maxPixels.load(std::memory_order_relaxed) / height;
}

// What the area averager holds for a target of dstW x dstH.
qint64 averagerBytes(qint64 srcW, qint64 srcH, int dstW, int dstH)
{
    return (srcW + srcH) * 24 + qint64(dstW) * dstH * 3 * 8 + qint64(dstW) * 3 * 8;
}

// Box-filter reduction, fed one source row at a time. Source pixel i covers
// [i * dst / src, (i + 1) * dst / src) in target units; each target pixel is
// the coverage-weighted mean of what overlaps it. Works for enlarging too.
class AreaAverager
{
public:
    enum class Layout { RGB, RGBA, PremultipliedRGBA };

    AreaAverager(int srcW, int srcH, int dstW, int dstH)
        : m_dstW(dstW), m_acc(size_t(dstW) * size_t(dstH) * 3, 0.0), m_row(size_t(dstW) * 3, 0.0)
    {
        axis(srcW, dstW, m_xFirst, m_xSpans);
        axis(srcH, dstH, m_yFirst, m_ySpans);
    }

    void addRow(int y, const unsigned char *row, Layout layout)
    {
        std::fill(m_row.begin(), m_row.end(), 0.0);
        const int step = layout == Layout::RGB ? 3 : 4;
        const int srcW = int(m_xFirst.size()) - 1;
        for (int x = 0; x < srcW; ++x) {
            const unsigned char *p = row + size_t(x) * size_t(step);
            double r = p[0], g = p[1], b = p[2];
            if (layout == Layout::RGBA) {
                const double a = p[3] / 255.0;
                r *= a;
                g *= a;
                b *= a;
            }
            for (int s = m_xFirst[size_t(x)]; s < m_xFirst[size_t(x) + 1]; ++s) {
                const Span &span = m_xSpans[size_t(s)];
                double *bin = &m_row[size_t(span.dst) * 3];
                bin[0] += span.weight * r;
                bin[1] += span.weight * g;
                bin[2] += span.weight * b;
            }
        }
        for (int s = m_yFirst[size_t(y)]; s < m_yFirst[size_t(y) + 1]; ++s) {
            const Span &span = m_ySpans[size_t(s)];
            double *out = &m_acc[size_t(span.dst) * size_t(m_dstW) * 3];
            for (size_t i = 0; i < m_row.size(); ++i)
                out[i] += span.weight * m_row[i];
        }
    }

    std::vector<unsigned char> result() const
    {
        std::vector<unsigned char> bytes(m_acc.size());
        for (size_t i = 0; i < m_acc.size(); ++i)
            bytes[i] = (unsigned char)std::clamp<long>(std::lround(m_acc[i]), 0, 255);
        return bytes;
    }

private:
    struct Span {
        int dst;
        double weight;
    };

    // Exact overlaps in units of 1/src: source i spans [i*dst, (i+1)*dst),
    // target j spans [j*src, (j+1)*src).
    static void axis(int src, int dst, std::vector<int> &first, std::vector<Span> &spans)
    {
        first.assign(size_t(src) + 1, 0);
        for (qint64 i = 0; i < src; ++i) {
            first[size_t(i)] = int(spans.size());
            const qint64 lo = i * dst, hi = (i + 1) * dst;
            for (qint64 j = lo / src; j <= (hi - 1) / src && j < dst; ++j) {
                const qint64 overlap = std::min(hi, (j + 1) * src) - std::max(lo, j * src);
                if (overlap > 0)
                    spans.push_back({int(j), double(overlap) / double(src)});
            }
        }
        first[size_t(src)] = int(spans.size());
    }

    int m_dstW;
    std::vector<double> m_acc;
    std::vector<double> m_row;
    std::vector<int> m_xFirst, m_yFirst;
    std::vector<Span> m_xSpans, m_ySpans;
};

using Result = std::optional<std::vector<unsigned char>>;

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// --- anything Qt can read (and CMYK JPEGs, which TurboJPEG cannot turn into RGB)

Result reduceWithQt(FILE *file, int width, int height)
{
    QFile device;
    // The descriptor itself is rewound: the stream may have read ahead.
    if (::lseek(fileno(file), 0, SEEK_SET) != 0
        || !device.open(fileno(file), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    QImageReader reader(&device);
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    // The picture and its converted copy are held at once.
    const QSize size = reader.size();
    if (size.isValid() && !withinPixelBudget(size.width(), size.height()))
        return std::nullopt;
    // A reader that cannot tell the size first is held to Qt's own
    // allocation limit.
    Reservation reserved;
    const qint64 w = size.isValid() ? size.width() : 8192, h = size.isValid() ? size.height() : 8192;
    if (!reserved.take(w * h * 8 + averagerBytes(w, h, width, height)))
        return std::nullopt;
    const QImage image = reader.read();
    if (!size.isValid() && !image.isNull() && !withinPixelBudget(image.width(), image.height()))
        return std::nullopt;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    AreaAverager averager(rgba.width(), rgba.height(), width, height);
    for (int y = 0; y < rgba.height(); ++y)
        averager.addRow(y, rgba.constScanLine(y), AreaAverager::Layout::PremultipliedRGBA);
    return averager.result();
}

// --- JPEG

struct TjDestroyer {
    void operator()(void *h) const { tjDestroy(h); }
};

tjhandle decompressor()
{
    thread_local std::unique_ptr<void, TjDestroyer> handle(tjInitDecompress());
    return handle.get();
}

// Whether a failed decompression only raised a warning the picture survives.
// A cut-off file also only warns (libjpeg fills the rest with grey): that
// one still counts as unreadable.
bool harmlessWarning(tjhandle handle)
{
    if (tjGetErrorCode(handle) != TJERR_WARNING)
        return false;
    const QByteArray message = QByteArray(tjGetErrorStr2(handle)).toLower();
    return !message.contains("premature end");
}

Result reduceJpeg(FILE *file, qint64 fileSize, int width, int height)
{
    if (fileSize <= 0)
        return std::nullopt;
    Reservation reserved;
    if (!reserved.take(fileSize))
        return std::nullopt;
    std::vector<unsigned char> data(static_cast<size_t>(fileSize));
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(data.data(), 1, data.size(), file) != data.size())
        return std::nullopt;

    tjhandle handle = decompressor();
    if (!handle)
        return std::nullopt;
    int jw = 0, jh = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, data.data(), (unsigned long)data.size(), &jw, &jh, &subsamp, &colorspace) != 0
        || !withinPixelBudget(jw, jh))
        return std::nullopt;
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        data = {};
        reserved.reset();
        return reduceWithQt(file, width, height);
    }

    // The smallest reduction that still covers the target; the averaging
    // below does the rest. Pictures smaller than the target decode at 1/1.
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        if (TJSCALED(jw, f) >= width && TJSCALED(jh, f) >= height
            && qint64(f.num) * best.denom < qint64(best.num) * f.denom)
            best = f;
    }
    const int sw = TJSCALED(jw, best), sh = TJSCALED(jh, best);
    if (!reserved.take(fileSize + qint64(sw) * sh * 3 + averagerBytes(sw, sh, width, height)))
        return std::nullopt;
    std::vector<unsigned char> pixels(size_t(sw) * size_t(sh) * 3);
    // Only a fatal error makes the picture unreadable: cameras and editors
    // leave harmless faults (stray bytes before the end marker) that the
    // decoder reports as warnings.
    if (tjDecompress2(handle, data.data(), (unsigned long)data.size(), pixels.data(), sw, 0, sh, TJPF_RGB,
                      TJFLAG_FASTUPSAMPLE)
            != 0
        && !harmlessWarning(handle))
        return std::nullopt;

    AreaAverager averager(sw, sh, width, height);
    for (int y = 0; y < sh; ++y)
        averager.addRow(y, pixels.data() + size_t(y) * size_t(sw) * 3, AreaAverager::Layout::RGB);
    return averager.result();
}

// --- PNG

struct PngSink {
    int width = 0, height = 0;
    std::optional<AreaAverager> averager;
    std::vector<unsigned char> buffer;
    std::vector<png_bytep> rows;
};

void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

bool pngBegin(PngSink &sink, int w, int h, size_t rowBytes, bool whole) noexcept
{
    if (w <= 0 || h <= 0 || rowBytes != size_t(w) * 4)
        return false;
    if (whole && qint64(rowBytes) * h > kMaxWholeImageBytes)
        return false;
    try {
        sink.averager.emplace(w, h, sink.width, sink.height);
        sink.buffer.resize(whole ? rowBytes * size_t(h) : rowBytes);
        if (whole) {
            sink.rows.resize(size_t(h));
            for (int y = 0; y < h; ++y)
                sink.rows[size_t(y)] = sink.buffer.data() + rowBytes * size_t(y);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void pngAddRow(PngSink &sink, int y, const unsigned char *row) noexcept
{
    sink.averager->addRow(y, row, AreaAverager::Layout::RGBA);
}

// Only plain locals here: libpng reports errors by a long jump back to the setjmp below.
bool decodePng(FILE *file, PngSink &sink)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int w = int(png_get_image_width(png, info));
    const int h = int(png_get_image_height(png, info));
    const bool whole = passes > 1;
    if (!pngBegin(sink, w, h, png_get_rowbytes(png, info), whole)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (whole) {
        png_read_image(png, sink.rows.data());
        for (int y = 0; y < h; ++y)
            pngAddRow(sink, y, sink.rows[size_t(y)]);
    } else {
        for (int y = 0; y < h; ++y) {
            png_read_row(png, sink.buffer.data(), nullptr);
            pngAddRow(sink, y, sink.buffer.data());
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Width, height and interlacing from the header chunk, which a PNG must
// begin with; nothing when it does not.
struct PngHeader {
    qint64 width = 0, height = 0;
    bool interlaced = false;
};

std::optional<PngHeader> readPngHeader(FILE *file)
{
    unsigned char head[29];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, file) != sizeof head
        || std::memcmp(head + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const auto be32 = [&](int at) {
        return (quint32(head[at]) << 24) | (quint32(head[at + 1]) << 16) | (quint32(head[at + 2]) << 8) | head[at + 3];
    };
    return PngHeader{be32(16), be32(20), head[28] != 0};
}

Result reducePng(FILE *file, int width, int height)
{
    const std::optional<PngHeader> header = readPngHeader(file);
    if (!header || !withinPixelBudget(header->width, header->height))
        return std::nullopt;
    // Eight bytes a pixel at most (16-bit RGBA before scaling); an interlaced
    // picture is held whole.
    const qint64 row = header->width * 8;
    Reservation reserved;
    if (!reserved.take((header->interlaced ? row * header->height : row * 2)
                       + averagerBytes(header->width, header->height, width, height)))
        return std::nullopt;
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return std::nullopt;
    PngSink sink;
    sink.width = width;
    sink.height = height;
    if (!decodePng(file, sink))
        return std::nullopt;
    return sink.averager->result();
}

} // namespace

void PictureReducer::setMaxPixelsForTesting(qint64 pixels)
{
    g_maxPixels.store(pixels > 0 ? pixels : kMaxPixels);
}

int PictureReducer::openRegularFile(const QString &path)
{
    const int fd = ::open(Service::encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::vector<unsigned char>> PictureReducer::reduce(const QString &path, int width, int height)
{
    if (width <= 0 || height <= 0 || path.isEmpty())
        return std::nullopt;
    try {
        const int fd = openRegularFile(path);
        if (fd < 0)
            return std::nullopt;
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            ::close(fd);
            return std::nullopt;
        }
        FilePtr file(fdopen(fd, "rb"));
        if (!file) {
            ::close(fd);
            return std::nullopt;
        }

        unsigned char magic[8] = {};
        const size_t got = std::fread(magic, 1, sizeof magic, file.get());
        if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
            return reduceJpeg(file.get(), qint64(st.st_size), width, height);
        if (got == 8 && png_sig_cmp(magic, 0, 8) == 0)
            return reducePng(file.get(), width, height);
        if (got == 0)
            return std::nullopt;
        return reduceWithQt(file.get(), width, height);
    } catch (const std::bad_alloc &) {
        // A picture too large to hold is one we cannot read.
        return std::nullopt;
    }
}

QImage PictureReducer::thumbnail(const QString &path, int max)
{
    if (max <= 0)
        return {};
    // The header alone gives the proportions; the decoder reads the rest.
    QSize natural;
    QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone;
    {
        const int fd = openRegularFile(path);
        if (fd < 0)
            return {};
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return {};
        }
        QImageReader reader(&file);
        natural = reader.size();
        // A camera's orientation tag: the thumbnail shows the picture upright.
        turn = reader.transformation();
    }
    if (!natural.isValid() || natural.isEmpty())
        return {};
    const QSize fitted = natural.width() <= max && natural.height() <= max
        ? natural
        : natural.scaled(max, max, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const std::optional<std::vector<unsigned char>> pixels = reduce(path, fitted.width(), fitted.height());
    if (!pixels)
        return {};
    QImage image(fitted, QImage::Format_RGB888);
    for (int y = 0; y < fitted.height(); ++y)
        std::memcpy(image.scanLine(y), pixels->data() + size_t(y) * size_t(fitted.width()) * 3,
                    size_t(fitted.width()) * 3);
    if (turn == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}
