/*
 * Compares two shrunk pictures cell by cell, by colour and by the grey steps their hashes are made
 * of. Each object keeps its own copy of the RGB bytes. The yes-or-no answer rests on the averaged
 * differences, while the step counts take their greys from DHAAlgorithm, so their signs agree with
 * the hash bits.
 */
#include "engines/similar/PictureColours.h"

#include "engines/similar/DHAAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    // Taking luma away leaves about 0 for a grey of any brightness; pure red (255, 0, 0) has luma
    // 76.245 and gives blue -76.245, red 178.755.
    return {y, b - y, r - y};
}

// The hash's steps, left cell's grey less the right one's (the hash has 1
// where a step is positive); empty when the cells do not fill rows of `width`.
std::vector<int> greySteps(const std::vector<unsigned char> &rgb, int width)
{
    const size_t cells = rgb.size() / 3;
    // The width test comes first, so the remainder never divides by zero.
    if (width < 2 || cells % size_t(width) != 0)
        return {};
    std::vector<int> steps;
    steps.reserve(cells);
    for (size_t i = 0; i < cells; ++i) {
        if (i % size_t(width) == 0)
            continue;
        const int left = DHAAlgorithm::grey(rgb[(i - 1) * 3], rgb[(i - 1) * 3 + 1], rgb[(i - 1) * 3 + 2]);
        const int right = DHAAlgorithm::grey(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
        steps.push_back(left - right);
    }
    return steps;
}

bool faint(int step)
{
    return std::abs(step) <= PictureColours::kFaintStep;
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
    // The mean luma of b less that of a. If every cell of b is 10 brighter, the shift is 10 and
    // each brightness term below comes to 0.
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

int PictureColours::faintSteps(int width) const
{
    const std::vector<int> steps = greySteps(m_rgb, width);
    return int(std::count_if(steps.begin(), steps.end(), faint));
}

std::optional<int> PictureColours::clearStepsApart(const PictureColours &a, const PictureColours &b, int width)
{
    if (a.isEmpty() || a.m_rgb.size() != b.m_rgb.size())
        return std::nullopt;
    const std::vector<int> x = greySteps(a.m_rgb, width), y = greySteps(b.m_rgb, width);
    // Both buffers have the same size, so y is empty exactly when x is.
    if (x.empty())
        return std::nullopt;
    int apart = 0;
    // A step of 0 counts as not positive, as in the hash. Steps 1 and -1 are left out because both
    // are faint; 5 and 0 count, since only one is.
    for (size_t i = 0; i < x.size(); ++i)
        apart += (x[i] > 0) != (y[i] > 0) && !(faint(x[i]) && faint(y[i]));
    return apart;
}

bool PictureColours::alike(const PictureColours &a, const PictureColours &b)
{
    if (a.isEmpty() || b.isEmpty())
        return true;
    const std::optional<Difference> d = difference(a, b);
    // Pictures with different cell counts have no difference to judge and are not alike.
    return d && d->colour <= kMaxColour && d->brightness <= kMaxBrightness;
}
