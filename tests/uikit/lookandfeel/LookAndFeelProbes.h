#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

/** Probes for look-and-feel tests: sampled colours of a rendering, and the text a painting draws
    (its colour, font and place) recorded without rasterising a single glyph.

    Message thread only.
*/
namespace LookAndFeelProbes
{
/** True when every channel of a and b (alpha included) differs by at most tolerance. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** gtest assertion form of near(), printing both colours. */
inline ::testing::AssertionResult colourIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
{
    const auto actual = image.getPixelAt (x, y);

    if (near (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

/** An image of the given size with the painting of `paint` over a transparent background. */
template <typename PaintFunction>
juce::Image paintInto (int w, int h, PaintFunction&& paint)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** What a painting drew as text: one entry per glyph. */
struct Glyph
{
    juce::Colour colour;
    float fontHeight;
    float extraKerning;
    juce::String typefaceName;
    juce::Point<float> origin; // baseline start of the glyph, in the painted component's coordinates
};

/** A graphics context that paints nothing and records the glyphs drawn into it. */
class TextRecorder : public juce::LowLevelGraphicsContext
{
public:
    explicit TextRecorder (juce::Rectangle<int> area)
    {
        states.push_back ({ {}, {}, area, juce::Colours::black, 1.0f });
    }

    std::vector<Glyph> glyphs;

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override { top().transform = juce::AffineTransform::translation (o).followedBy (top().transform); }
    void addTransform (const juce::AffineTransform& t) override { top().transform = t.followedBy (top().transform); }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        top().clip = top().clip.getIntersection (toDevice (r));
        return ! top().clip.isEmpty();
    }
    bool clipToRectangleList (const juce::RectangleList<int>& list) override { return clipToRectangle (list.getBounds()); }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { clipToRectangle (p.getBoundsTransformed (t).getSmallestIntegerContainer()); }
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return states.back().clip.intersects (toDevice (r)); }
    juce::Rectangle<int> getClipBounds() const override
    {
        return states.back().clip.toFloat().transformedBy (states.back().transform.inverted()).getSmallestIntegerContainer();
    }
    bool isClipEmpty() const override { return states.back().clip.isEmpty(); }
    void saveState() override { states.push_back (states.back()); }
    void restoreState() override
    {
        if (states.size() > 1)
            states.pop_back();
    }
    void beginTransparencyLayer (float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }
    void setFill (const juce::FillType& f) override { top().colour = f.isColour() ? f.colour : juce::Colours::transparentBlack; }
    void setOpacity (float o) override { top().opacity = o; }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void fillPath (const juce::Path&, const juce::AffineTransform&) override {}
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>&) override {}
    void setFont (const juce::Font& f) override { top().font = f; }
    const juce::Font& getFont() override { return top().font; }
    void drawGlyph (int, const juce::AffineTransform& t) override
    {
        const auto& s = states.back();
        const auto at = juce::Point<float> (0.0f, 0.0f).transformedBy (t.followedBy (s.transform));
        glyphs.push_back ({ s.colour.withMultipliedAlpha (s.opacity), s.font.getHeight(), s.font.getExtraKerningFactor(), s.font.getTypefaceName(), at });
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Font font;
        juce::Rectangle<int> clip;
        juce::Colour colour;
        float opacity;
    };

    State& top() { return states.back(); }

    juce::Rectangle<int> toDevice (const juce::Rectangle<int>& r) const
    {
        return r.toFloat().transformedBy (states.back().transform).getSmallestIntegerContainer();
    }

    std::vector<State> states;
};

/** The glyphs a component paints (with its children). */
inline std::vector<Glyph> textOf (juce::Component& c)
{
    TextRecorder recorder (c.getLocalBounds());
    juce::Graphics g (recorder);
    c.paintEntireComponent (g, true);
    return recorder.glyphs;
}

/** The smallest rectangle holding every glyph origin; empty when nothing was drawn. */
inline juce::Rectangle<float> originsBounds (const std::vector<Glyph>& glyphs)
{
    if (glyphs.empty())
        return {};

    auto left = glyphs.front().origin.x, right = left;
    auto top = glyphs.front().origin.y, bottom = top;

    for (const auto& g : glyphs)
    {
        left = juce::jmin (left, g.origin.x);
        right = juce::jmax (right, g.origin.x);
        top = juce::jmin (top, g.origin.y);
        bottom = juce::jmax (bottom, g.origin.y);
    }

    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
}

} // namespace LookAndFeelProbes
