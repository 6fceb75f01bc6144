#pragma once

// Asks a screen to restyle itself for the current appearance after its
// window's appearance changed.
class DarkBottomProtocol
{
public:
    virtual ~DarkBottomProtocol() = default;
    // Shows the top shadow strip when the main window is dark, hides it when light.
    virtual void setDrakTopShadowView() = 0;
    // Optional: re-applies the rest of the screen's theme. A screen that
    // implements it answers true here.
    virtual bool respondsToUpdateView() const { return false; }
    virtual void updateView() {}
};
