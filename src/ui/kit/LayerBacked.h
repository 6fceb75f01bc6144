#pragma once

#include "ui/kit/Layer.h"

#include <optional>

// The layer of a layer-backed view or button. The owner repaints in
// `layerChanged`, which every change made here calls.
class LayerBacked
{
public:
    virtual ~LayerBacked() = default;

    bool wantsLayer() const { return m_layer.has_value(); }
    void setWantsLayer(bool wants)
    {
        if (wants && !m_layer)
            m_layer.emplace();
        else if (!wants)
            m_layer.reset();
        layerChanged();
    }
    // The backing layer, or null while not layer-backed. Call
    // layerChanged() (or update the view) after writing through it.
    Layer *layer() { return m_layer ? &*m_layer : nullptr; }
    const Layer *layer() const { return m_layer ? &*m_layer : nullptr; }
    // Installs a gradient layer as the backing layer, replacing the old one.
    void setLayer(const GradientLayer &gradient)
    {
        Layer layer;
        layer.gradient = gradient;
        layer.cornerRadius = gradient.cornerRadius;
        layer.masksToBounds = gradient.masksToBounds;
        setLayer(layer);
    }
    void setLayer(const Layer &layer)
    {
        m_layer = layer;
        layerChanged();
    }

protected:
    virtual void layerChanged() = 0;

private:
    std::optional<Layer> m_layer;
};
