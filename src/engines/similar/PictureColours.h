#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// What a picture's difference hash leaves out: the colour of each cell of the
// shrunk picture the hash is made from (its grey steps alone say nothing of
// hue, and only the signs of those steps). Two pictures whose hashes match by
// chance are told apart by it; a copy that was resized, saved again or made
// a little brighter keeps it. Made from the pixels already shrunk for the
// hash, so a picture is decoded once.
class PictureColours
{
public:
    // How far apart two pictures' colours are, averaged over their cells, on
    // the 0-255 scale of a channel: the colour of each cell without its
    // brightness (hue and saturation), and its brightness once the two
    // pictures' overall brightness is made equal.
    struct Difference {
        double colour = 0;
        double brightness = 0;
    };

    // The largest differences at which two pictures still count as one
    // picture altered.
    static constexpr double kMaxColour = 12.0;
    static constexpr double kMaxBrightness = 12.0;

    PictureColours() = default;
    // From `cells` pixels of 3 bytes (red, green, blue), as PictureReducer gives them.
    PictureColours(const unsigned char *rgb, int cells);

    bool isEmpty() const { return m_rgb.empty(); }

    // A grey step between neighbouring cells no larger than this has no
    // direction a copy keeps: saving the picture again, shrinking or
    // brightening it turns such a step either way. Smooth pictures (a sky, a
    // wall) are made of them.
    static constexpr int kFaintStep = 1;

    // The steps of the difference hash (each cell's grey against its left
    // neighbour's, on rows of `width` cells) that are faint; 0 without colours.
    int faintSteps(int width) const;
    // How many of those steps point opposite ways in the two pictures, leaving
    // out the steps faint in both: the hash distance without its noise.
    // Nothing when the two have different numbers of cells or either is empty.
    static std::optional<int> clearStepsApart(const PictureColours &a, const PictureColours &b, int width);

    // Nothing when the two have different numbers of cells or either is empty.
    static std::optional<Difference> difference(const PictureColours &a, const PictureColours &b);
    // Whether a match of the two pictures' hashes holds: true when both
    // differences stay within the limits, and when either picture has no
    // colours (the hash alone decides then).
    static bool alike(const PictureColours &a, const PictureColours &b);

private:
    std::vector<unsigned char> m_rgb;
};
