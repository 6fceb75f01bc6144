#include "engines/similar/PictureColours.h"

#include <cmath>

namespace {

struct Cell {
    double luma;
    double blue; // blue less luma
    double red;  // red less luma
};

Cell cellAt(const std::vector<unsigned char> &rgb, size_t i)
{
    const double r = rgb[i * 3], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    return {y, b - y, r - y};
}

} // namespace

PictureColours::PictureColours(const unsigned char *rgb, int cells)
{
    if (rgb && cells > 0)
        m_rgb.assign(rgb, rgb + size_t(cells) * 3);
}

std::optional<PictureColours::Difference> PictureColours::difference(const PictureColours &a, const PictureColours &b)
{
    if (a.isEmpty() || a.m_rgb.size() != b.m_rgb.size())
        return std::nullopt;
    const size_t cells = a.m_rgb.size() / 3;
    double shift = 0;
    for (size_t i = 0; i < cells; ++i)
        shift += cellAt(b.m_rgb, i).luma - cellAt(a.m_rgb, i).luma;
    shift /= double(cells);
    Difference d;
    for (size_t i = 0; i < cells; ++i) {
        const Cell x = cellAt(a.m_rgb, i), y = cellAt(b.m_rgb, i);
        d.colour += std::hypot(x.blue - y.blue, x.red - y.red);
        d.brightness += std::abs(y.luma - x.luma - shift);
    }
    d.colour /= double(cells);
    d.brightness /= double(cells);
    return d;
}

bool PictureColours::alike(const PictureColours &a, const PictureColours &b)
{
    if (a.isEmpty() || b.isEmpty())
        return true;
    const std::optional<Difference> d = difference(a, b);
    return d && d->colour <= kMaxColour && d->brightness <= kMaxBrightness;
}
