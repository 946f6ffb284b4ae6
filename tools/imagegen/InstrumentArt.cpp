#include "tools/imagegen/InstrumentArt.h"

#include <cmath>
#include <cstdio>

namespace Tessoly::ImageGen {

namespace {

using Draw = std::function<void(juce::Graphics&, int, int)>;

constexpr const char* kFolder = "bitmap/zemv/";
constexpr float kPi = juce::MathConstants<float>::pi;

// The one light: from the top left. Highlights and shadows of every drawing derive from it.
const juce::Point<float> kLightDirection{-0.7071f, -0.7071f};

// Fonts: the shipped DejaVu faces, loaded once.
struct Fonts {
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;
};

Fonts& SharedFonts()
{
    static Fonts fonts;
    return fonts;
}

juce::Typeface::Ptr LoadFace(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

juce::Font BoldFont(float height)
{
    if (SharedFonts().bold != nullptr)
        return juce::Font(SharedFonts().bold).withHeight(height);
    return juce::Font(height, juce::Font::bold);
}

juce::Font RegularFont(float height)
{
    if (SharedFonts().regular != nullptr)
        return juce::Font(SharedFonts().regular).withHeight(height);
    return juce::Font(height);
}

// A vertical gloss over `area`: lighter at the top (the lit side), darker at the bottom.
void FillLit(juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> area, juce::Colour base,
             float contrast = 0.35f)
{
    g.setGradientFill(juce::ColourGradient(base.brighter(contrast), area.getX(), area.getY(), base.darker(contrast),
                                           area.getRight(), area.getBottom(), false));
    g.fillPath(shape);
}

void DropShadow(juce::Graphics& g, const juce::Path& shape, int radius, float alpha)
{
    // The light from the top left throws the shadow to the bottom right.
    const juce::Point<int> offset{static_cast<int>(-kLightDirection.x * 2.0f),
                                  static_cast<int>(-kLightDirection.y * 2.0f)};
    juce::DropShadow(juce::Colours::black.withAlpha(alpha), radius, offset).drawForPath(g, shape);
}

// The colours the art shares with the layout, from its one table (LayoutTable).
struct Palette {
    juce::Colour amber;    // knob arcs, the rims of pressed buttons, the panels' title rules
    juce::Colour cream;    // the close button's cross
    juce::Colour panelTop; // the section panels' plate, top to foot
    juce::Colour panelFoot;
};

Palette ReadPalette(const LayoutTable& table)
{
    return {table.Colour("PALETTE_AMBER"), table.Colour("PALETTE_CREAM"), table.Colour("PALETTE_PANEL_TOP"),
            table.Colour("PALETTE_PANEL_FOOT")};
}

// ---- drawbars --------------------------------------------------------------------------------

// One drawbar's footage and handle colour.
struct Footage {
    const char* label;
    juce::Colour handle;
    juce::Colour text;
};

const juce::Colour kBrownHandle{0xff6b3a1f};
const juce::Colour kWhiteHandle{0xffeee8d8};
const juce::Colour kBlackHandle{0xff1d1d1f};

// Footage j of a manual, in the order of its level parameters.
const Footage kFootages[] = {
    {"8'", kBrownHandle, juce::Colour(0xfff2e6d0)},
    {"4'", kBrownHandle, juce::Colour(0xfff2e6d0)},
    {"2\xe2\x85\x94'", kBlackHandle, juce::Colour(0xfff0f0f0)},
    {"2'", kWhiteHandle, juce::Colour(0xff202020)},
    {"1\xe2\x85\x93'", kBlackHandle, juce::Colour(0xfff0f0f0)},
    {"1'", kWhiteHandle, juce::Colour(0xff202020)},
    {"\xe2\x85\x98'", kBlackHandle, juce::Colour(0xfff0f0f0)},
    {"\xc2\xbd'", kWhiteHandle, juce::Colour(0xff202020)},
};

constexpr int kDrawbarSteps = 8; // levels 0 to 8
constexpr int kDrawbarFrames = kDrawbarSteps + 1;
constexpr float kDrawbarRail = 12.0f; // the console's rail the shaft comes out of, at the top
constexpr float kDrawbarHandle = 46.0f;
constexpr float kDrawbarShaft = 18.0f; // shaft width

// Level `level`: the shaft comes out of the rail towards the player by that many numbered
// steps, 1 next to the rail, the handle at its end.
void DrawDrawbarFrame(juce::Graphics& g, juce::Rectangle<float> frame, const Footage& footage, int level)
{
    const float step = (frame.getHeight() - kDrawbarRail - kDrawbarHandle - 4.0f) / kDrawbarSteps;
    const float railBottom = frame.getY() + kDrawbarRail;
    const float handleTop = railBottom + step * static_cast<float>(level);

    // Shaft with its numbers, from the rail downwards; drawn first, the rail covers its root.
    const float shaftX = frame.getCentreX() - kDrawbarShaft / 2.0f;
    const juce::Rectangle<float> shaft(shaftX, railBottom - 2.0f, kDrawbarShaft,
                                       handleTop + 4.0f - (railBottom - 2.0f));
    if (level > 0) {
        juce::Path shaftPath;
        shaftPath.addRectangle(shaft);
        FillLit(g, shaftPath, shaft, juce::Colour(0xffe9e4d6), 0.08f);
        g.setFont(BoldFont(10.0f));
        for (int n = 1; n <= level; ++n) {
            const juce::Rectangle<float> cell(shaftX, railBottom + step * static_cast<float>(n - 1), kDrawbarShaft,
                                              step);
            g.setColour(juce::Colour(0xff8a8577));
            g.drawLine(cell.getX(), cell.getBottom(), cell.getRight(), cell.getBottom(), 1.0f);
            g.setColour(juce::Colour(0xff1a1a1a));
            g.drawText(juce::String(n), cell, juce::Justification::centred, false);
        }
        g.setColour(juce::Colours::black.withAlpha(0.25f));
        g.drawLine(shaft.getRight() - 0.5f, shaft.getY(), shaft.getRight() - 0.5f, shaft.getBottom(), 1.0f);
        // The rail's shadow on the shaft's root.
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.45f), shaftX, railBottom,
                                               juce::Colours::transparentBlack, shaftX, railBottom + step * 0.6f,
                                               false));
        g.fillRect(shaft.withHeight(step * 0.6f).withY(railBottom));
    }

    // The rail in the console, lit from above.
    const juce::Rectangle<float> rail(frame.getX() + 1.0f, frame.getY() + 1.0f, frame.getWidth() - 2.0f,
                                      kDrawbarRail - 2.0f);
    g.setColour(juce::Colour(0xff0a0a0a));
    g.fillRoundedRectangle(rail, 2.0f);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.drawLine(rail.getX(), rail.getY(), rail.getRight(), rail.getY(), 1.0f);
    g.setColour(juce::Colour(0xff000000));
    g.fillRect(rail.reduced(4.0f, 3.0f));

    // Handle: a rounded block, glossy from the top left, the footage engraved on it.
    const juce::Rectangle<float> handle(frame.getX() + 2.0f, handleTop, frame.getWidth() - 4.0f, kDrawbarHandle);
    juce::Path handlePath;
    handlePath.addRoundedRectangle(handle, 6.0f);
    DropShadow(g, handlePath, 4, 0.55f);
    FillLit(g, handlePath, handle, footage.handle, 0.3f);
    juce::Path gloss;
    gloss.addRoundedRectangle(handle.reduced(3.0f).withHeight(handle.getHeight() * 0.35f), 4.0f);
    g.setColour(juce::Colours::white.withAlpha(0.16f));
    g.fillPath(gloss);
    g.setColour(footage.handle.darker(0.7f));
    g.strokePath(handlePath, juce::PathStrokeType(1.0f));
    g.setColour(footage.text);
    g.setFont(BoldFont(13.0f));
    g.drawText(juce::String::fromUTF8(footage.label), handle.withTrimmedTop(handle.getHeight() * 0.35f).toNearestInt(),
               juce::Justification::centred, false);
}

// A reversed film strip: the first frame is the full level, so that pulling down raises it.
Draw DrawbarStrip(const Footage& footage)
{
    return [&footage](juce::Graphics& g, int width, int height) {
        const float frameHeight = static_cast<float>(height) / kDrawbarFrames;
        for (int frame = 0; frame < kDrawbarFrames; ++frame)
            DrawDrawbarFrame(g, {0.0f, frameHeight * static_cast<float>(frame), static_cast<float>(width), frameHeight},
                             footage, kDrawbarSteps - frame);
    };
}

// ---- knobs -------------------------------------------------------------------------------------

// 65 frames: the middle frame (32) is exactly the centre position of a bipolar control.
constexpr int kKnobFrames = 65;
constexpr float kKnobStartAngle = -0.75f * kPi; // radians from 12 o'clock, clockwise
constexpr float kKnobEndAngle = 0.75f * kPi;

// One knob frame at normalised position `p`. `bipolar`: the arc grows from 12 o'clock.
void DrawKnobFrame(juce::Graphics& g, juce::Rectangle<float> frame, float p, bool bipolar, juce::Colour arcColour)
{
    const juce::Point<float> c = frame.getCentre();
    const float radius = frame.getWidth() * 0.5f - 1.0f;
    const float arcRadius = radius - 2.5f;
    const float arcWidth = juce::jmax(2.5f, radius * 0.11f);
    const float angle = kKnobStartAngle + p * (kKnobEndAngle - kKnobStartAngle);

    // Value track and arc.
    juce::Path track;
    track.addCentredArc(c.x, c.y, arcRadius, arcRadius, 0.0f, kKnobStartAngle, kKnobEndAngle, true);
    g.setColour(juce::Colour(0xff101010));
    g.strokePath(track, juce::PathStrokeType(arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const float from = bipolar ? 0.0f : kKnobStartAngle;
    if (std::abs(angle - from) > 0.01f) {
        juce::Path arc;
        arc.addCentredArc(c.x, c.y, arcRadius, arcRadius, 0.0f, juce::jmin(from, angle), juce::jmax(from, angle), true);
        g.setColour(arcColour);
        g.strokePath(
            arc, juce::PathStrokeType(arcWidth - 0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Skirt and cap: black bakelite, lit from the top left.
    const float skirt = radius - arcWidth - 4.0f;
    juce::Path body;
    body.addEllipse(c.x - skirt, c.y - skirt, 2.0f * skirt, 2.0f * skirt);
    DropShadow(g, body, 4, 0.6f);
    FillLit(g, body, body.getBounds(), juce::Colour(0xff2b2b2e), 0.45f);
    const float cap = skirt * 0.78f;
    juce::Path capPath;
    capPath.addEllipse(c.x - cap, c.y - cap, 2.0f * cap, 2.0f * cap);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4a4a50), c.x - cap, c.y - cap, juce::Colour(0xff141416),
                                           c.x + cap, c.y + cap, false));
    g.fillPath(capPath);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawEllipse(c.x - cap, c.y - cap, 2.0f * cap, 2.0f * cap, 1.0f);

    // Pointer: a cream line from near the centre to the skirt's edge.
    const juce::Point<float> tip = c.getPointOnCircumference(skirt - 1.5f, angle);
    const juce::Point<float> root = c.getPointOnCircumference(skirt * 0.3f, angle);
    g.setColour(juce::Colour(0xfff4ead2));
    g.drawLine({root, tip}, juce::jmax(2.0f, radius * 0.09f));
}

Draw KnobStrip(bool bipolar, juce::Colour arcColour)
{
    return [bipolar, arcColour](juce::Graphics& g, int width, int height) {
        const float frameHeight = static_cast<float>(height) / kKnobFrames;
        for (int i = 0; i < kKnobFrames; ++i)
            DrawKnobFrame(g, {0.0f, frameHeight * static_cast<float>(i), static_cast<float>(width), frameHeight},
                          static_cast<float>(i) / (kKnobFrames - 1), bipolar, arcColour);
    };
}

// ---- four-state switches -------------------------------------------------------------------

enum class SwitchState { Off, On, HoverOff, HoverOn };

bool IsOn(SwitchState s) { return s == SwitchState::On || s == SwitchState::HoverOn; }

bool IsHover(SwitchState s) { return s == SwitchState::HoverOff || s == SwitchState::HoverOn; }

const std::pair<const char*, SwitchState> kSwitchStates[] = {{"Off.png", SwitchState::Off},
                                                             {"On.png", SwitchState::On},
                                                             {"HoverOff.png", SwitchState::HoverOff},
                                                             {"HoverOn.png", SwitchState::HoverOn}};

// A rocker tab: the half that is pressed in lies in shadow; on, the lower half is pressed and
// the lamp strip at its top glows.
void DrawRockerTab(juce::Graphics& g, int width, int height, SwitchState state, juce::Colour colour)
{
    const juce::Rectangle<float> area = juce::Rectangle<float>(0, 0, (float)width, (float)height).reduced(3.0f);
    juce::Path bezel;
    bezel.addRoundedRectangle(area, 4.0f);
    DropShadow(g, bezel, 3, 0.6f);
    g.setColour(juce::Colour(0xff0c0c0c));
    g.fillPath(bezel);

    const juce::Rectangle<float> tab = area.reduced(2.5f);
    const juce::Colour base = IsHover(state) ? colour.brighter(0.12f) : colour;
    const juce::Rectangle<float> upper = tab.withHeight(tab.getHeight() / 2.0f);
    const juce::Rectangle<float> lower = tab.withTrimmedTop(tab.getHeight() / 2.0f);
    const bool on = IsOn(state);
    juce::Path upperPath;
    upperPath.addRoundedRectangle(upper.getX(), upper.getY(), upper.getWidth(), upper.getHeight(), 3.0f, 3.0f, true,
                                  true, false, false);
    juce::Path lowerPath;
    lowerPath.addRoundedRectangle(lower.getX(), lower.getY(), lower.getWidth(), lower.getHeight(), 3.0f, 3.0f, false,
                                  false, true, true);
    // The raised half catches the light; the pressed half turns away from it.
    constexpr float kPressedShade = 0.9f;
    FillLit(g, upperPath, upper, on ? base.darker(kPressedShade) : base.brighter(0.1f), 0.2f);
    FillLit(g, lowerPath, lower, on ? base.brighter(0.1f) : base.darker(kPressedShade), 0.2f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawLine(tab.getX(), tab.getCentreY(), tab.getRight(), tab.getCentreY(), 1.0f);
    g.setColour(juce::Colours::white.withAlpha(on ? 0.1f : 0.35f));
    g.drawLine(upper.getX() + 2.0f, upper.getY() + 1.0f, upper.getRight() - 2.0f, upper.getY() + 1.0f, 1.0f);

    // Lamp strip.
    const juce::Rectangle<float> lamp(tab.getX() + 5.0f, tab.getY() + 4.0f, tab.getWidth() - 10.0f, 4.0f);
    g.setColour(on ? juce::Colour(0xffffb040) : juce::Colour(0xff3a2a18));
    g.fillRoundedRectangle(lamp, 2.0f);
    if (on) {
        g.setColour(juce::Colour(0x66ffc060));
        g.fillRoundedRectangle(lamp.expanded(2.0f, 1.5f), 3.0f);
    }
}

// A round LED switch: a chrome bezel around a lens that glows red when on.
void DrawLedSwitch(juce::Graphics& g, int width, int height, SwitchState state)
{
    const juce::Rectangle<float> area = juce::Rectangle<float>(0, 0, (float)width, (float)height).reduced(2.0f);
    juce::Path bezel;
    bezel.addEllipse(area);
    DropShadow(g, bezel, 3, 0.6f);
    FillLit(g, bezel, area, juce::Colour(0xffa8a8ac), IsHover(state) ? 0.5f : 0.4f);
    const juce::Rectangle<float> lens = area.reduced(area.getWidth() * 0.2f);
    const bool on = IsOn(state);
    const juce::Colour lit(0xffff3b2a);
    const juce::Colour dark(0xff4a1410);
    g.setGradientFill(juce::ColourGradient(on ? lit.brighter(0.6f) : dark.brighter(0.3f), lens.getX(), lens.getY(),
                                           on ? lit.darker(0.2f) : dark.darker(0.5f), lens.getRight(), lens.getBottom(),
                                           true));
    g.fillEllipse(lens);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(lens, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(on ? 0.7f : 0.3f));
    g.fillEllipse(lens.getX() + lens.getWidth() * 0.22f, lens.getY() + lens.getHeight() * 0.18f,
                  lens.getWidth() * 0.28f, lens.getHeight() * 0.22f);
    if (IsHover(state)) {
        g.setColour(juce::Colours::white.withAlpha(0.25f));
        g.drawEllipse(area.reduced(0.5f), 1.0f);
    }
}

// A push button whose text the layout writes on it: dark metal; on, it is pressed and rimmed
// with the panel's amber.
void DrawPushButton(juce::Graphics& g, int width, int height, SwitchState state, juce::Colour amber)
{
    const juce::Rectangle<float> area = juce::Rectangle<float>(0, 0, (float)width, (float)height).reduced(2.0f);
    juce::Path body;
    body.addRoundedRectangle(area, 5.0f);
    const bool on = IsOn(state);
    if (!on)
        DropShadow(g, body, 3, 0.55f);
    const juce::Colour base = juce::Colour(on ? 0xff2a2620 : 0xff3b3d42).brighter(IsHover(state) ? 0.15f : 0.0f);
    if (on)
        g.setGradientFill(juce::ColourGradient(base.darker(0.4f), area.getX(), area.getY(), base.brighter(0.2f),
                                               area.getRight(), area.getBottom(), false));
    else
        g.setGradientFill(juce::ColourGradient(base.brighter(0.35f), area.getX(), area.getY(), base.darker(0.35f),
                                               area.getRight(), area.getBottom(), false));
    g.fillPath(body);
    g.setColour(on ? amber : juce::Colour(0xff18191b));
    g.strokePath(body, juce::PathStrokeType(on ? 1.6f : 1.0f));
    if (!on) {
        g.setColour(juce::Colours::white.withAlpha(0.18f));
        g.drawLine(area.getX() + 5.0f, area.getY() + 1.5f, area.getRight() - 5.0f, area.getY() + 1.5f, 1.0f);
    }
}

// A close button for the panels: a cross on a small chrome disc; hovered, the disc turns red.
void DrawCloseButton(juce::Graphics& g, int width, int height, SwitchState state, juce::Colour cross)
{
    const juce::Rectangle<float> area = juce::Rectangle<float>(0, 0, (float)width, (float)height).reduced(2.0f);
    juce::Path disc;
    disc.addEllipse(area);
    DropShadow(g, disc, 3, 0.5f);
    const bool hot = IsHover(state) || IsOn(state);
    FillLit(g, disc, area, hot ? juce::Colour(0xffb8322a) : juce::Colour(0xff4a4c52), 0.35f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(disc, juce::PathStrokeType(1.0f));
    const juce::Rectangle<float> arms = area.reduced(area.getWidth() * 0.3f);
    g.setColour(hot ? juce::Colours::white : cross);
    const float thickness = juce::jmax(1.5f, area.getWidth() * 0.1f);
    g.drawLine(arms.getX(), arms.getY(), arms.getRight(), arms.getBottom(), thickness);
    g.drawLine(arms.getRight(), arms.getY(), arms.getX(), arms.getBottom(), thickness);
}

// ---- background and panels -------------------------------------------------------------------

// Walnut: dark grain lines that wander slowly, seeded so every build draws the same wood.
void DrawWood(juce::Graphics& g, juce::Rectangle<float> area, int seed)
{
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff6a3d22), area.getX(), area.getY(), juce::Colour(0xff3e220f),
                                           area.getRight(), area.getBottom(), false));
    g.fillRect(area);
    juce::Random random(seed);
    for (int line = 0; line < static_cast<int>(area.getHeight() / 3.0f); ++line) {
        const float y0 = area.getY() + random.nextFloat() * area.getHeight();
        const float amplitude = 2.0f + random.nextFloat() * 6.0f;
        const float period = 120.0f + random.nextFloat() * 260.0f;
        const float phase = random.nextFloat() * 2.0f * kPi;
        juce::Path grain;
        grain.startNewSubPath(area.getX(), y0);
        for (float x = area.getX(); x <= area.getRight(); x += 6.0f)
            grain.lineTo(x, y0 + amplitude * std::sin(phase + 2.0f * kPi * (x - area.getX()) / period));
        g.setColour(juce::Colour(0xff2a1508).withAlpha(0.12f + random.nextFloat() * 0.25f));
        g.strokePath(grain, juce::PathStrokeType(0.6f + random.nextFloat() * 1.4f));
    }
}

// Brushed aluminium: fine horizontal streaks over a soft top-left to bottom-right sheen.
void DrawBrushedMetal(juce::Graphics& g, juce::Rectangle<float> area, int seed)
{
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffc9cbcf), area.getX(), area.getY(), juce::Colour(0xff8d9096),
                                           area.getRight(), area.getBottom(), false));
    g.fillRect(area);
    juce::Random random(seed);
    for (float y = area.getY(); y < area.getBottom(); y += 1.0f) {
        const float shade = random.nextFloat();
        g.setColour((shade > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha(0.03f + 0.05f * shade));
        const float start = area.getX() + random.nextFloat() * area.getWidth() * 0.3f;
        g.drawLine(start, y + 0.5f, area.getRight() - random.nextFloat() * area.getWidth() * 0.3f, y + 0.5f, 1.0f);
    }
}

constexpr float kCheek = 22.0f; // width of the wooden side cheeks
constexpr float kHeaderHeight = 54.0f;

// The whole face: wooden cheeks left and right, a brushed header with the name plate's
// engraving, and a charcoal console below.
void DrawBackground(juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> all(0, 0, (float)width, (float)height);
    DrawWood(g, all.withWidth(kCheek), 7);
    DrawWood(g, all.withTrimmedLeft((float)width - kCheek), 11);
    const juce::Rectangle<float> face = all.reduced(kCheek, 0.0f);
    DrawBrushedMetal(g, face.withHeight(kHeaderHeight), 3);
    const juce::Rectangle<float> console = face.withTrimmedTop(kHeaderHeight);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2c2d31), console.getX(), console.getY(),
                                           juce::Colour(0xff18191c), console.getX(), console.getBottom(), false));
    g.fillRect(console);
    // The header's lower edge: a bright lip above a shadow onto the console.
    g.setColour(juce::Colours::white.withAlpha(0.45f));
    g.drawLine(face.getX(), kHeaderHeight - 1.5f, face.getRight(), kHeaderHeight - 1.5f, 1.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.55f), 0, kHeaderHeight,
                                           juce::Colours::transparentBlack, 0, kHeaderHeight + 8.0f, false));
    g.fillRect(face.getX(), kHeaderHeight, face.getWidth(), 8.0f);
    // Cheeks cast a soft shadow onto the face: light comes from the left.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.5f), kCheek, 0,
                                           juce::Colours::transparentBlack, kCheek + 10.0f, 0, false));
    g.fillRect(kCheek, 0.0f, 10.0f, (float)height);
    // The name plate.
    g.setColour(juce::Colour(0xff2b2c30));
    g.setFont(BoldFont(30.0f));
    g.drawText("ZEM V", juce::Rectangle<float>(kCheek + 18.0f, 0, 160.0f, kHeaderHeight),
               juce::Justification::centredLeft, false);
    g.setColour(juce::Colour(0xff3c3d42));
    g.setFont(RegularFont(9.0f));
    g.drawText("TONEWHEEL", juce::Rectangle<float>(kCheek + 122.0f, 17.0f, 70.0f, 10.0f),
               juce::Justification::centredLeft, false);
    g.drawText("ORGAN", juce::Rectangle<float>(kCheek + 122.0f, 28.0f, 70.0f, 10.0f), juce::Justification::centredLeft,
               false);
}

// A section panel: a recessed, slightly lighter plate with a bevel lit from the top left.
void DrawSectionPanel(juce::Graphics& g, int width, int height, const Palette& palette)
{
    const juce::Rectangle<float> area = juce::Rectangle<float>(0, 0, (float)width, (float)height).reduced(1.0f);
    juce::Path plate;
    plate.addRoundedRectangle(area, 6.0f);
    g.setGradientFill(juce::ColourGradient(palette.panelTop, area.getX(), area.getY(), palette.panelFoot, area.getX(),
                                           area.getBottom(), false));
    g.fillPath(plate);
    // Recess: dark on the lit side's edges, light on the far edges.
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawLine(area.getX() + 6.0f, area.getY() + 0.5f, area.getRight() - 6.0f, area.getY() + 0.5f, 1.5f);
    g.drawLine(area.getX() + 0.5f, area.getY() + 6.0f, area.getX() + 0.5f, area.getBottom() - 6.0f, 1.5f);
    g.setColour(juce::Colours::white.withAlpha(0.14f));
    g.drawLine(area.getX() + 6.0f, area.getBottom() - 0.5f, area.getRight() - 6.0f, area.getBottom() - 0.5f, 1.0f);
    g.drawLine(area.getRight() - 0.5f, area.getY() + 6.0f, area.getRight() - 0.5f, area.getBottom() - 6.0f, 1.0f);
    // The title band's amber rule.
    g.setColour(palette.amber.withAlpha(0.7f));
    g.fillRect(area.getX() + 10.0f, area.getY() + 24.0f, area.getWidth() - 20.0f, 1.0f);
}

// ---- the table ---------------------------------------------------------------------------------

std::string Path(const std::string& name) { return kFolder + name; }

void AddDrawbars(std::vector<ArtJob>& jobs, const LayoutTable& table)
{
    // One frame is DRAWBAR_W by DRAWBAR_H pixels of the table.
    const int width = table.Size("DRAWBAR_W");
    const int height = table.Size("DRAWBAR_H");
    // "drawbar<footage number>_9.png": nine frames, levels 8 down to 0.
    for (int j = 0; j < 8; ++j)
        jobs.push_back({Path("drawbar" + std::to_string(j + 1) + "_" + std::to_string(kDrawbarFrames) + ".png"), width,
                        height * kDrawbarFrames, DrawbarStrip(kFootages[j])});
}

void AddKnobs(std::vector<ArtJob>& jobs, const LayoutTable& table, const Palette& palette)
{
    // Square frames of the table's side.
    struct Knob {
        const char* name;
        const char* side;
        bool bipolar;
    };
    const Knob knobs[] = {
        {"knob", "KNOB_SIDE", false}, {"knobsmall", "KNOB_SMALL_SIDE", false}, {"knobcentre", "KNOB_SMALL_SIDE", true}};
    for (const Knob& k : knobs) {
        const int side = table.Size(k.side);
        jobs.push_back({Path(std::string(k.name) + "_" + std::to_string(kKnobFrames) + ".png"), side,
                        side * kKnobFrames, KnobStrip(k.bipolar, palette.amber)});
    }
}

void AddSwitches(std::vector<ArtJob>& jobs, const Palette& palette)
{
    for (const auto& [suffix, state] : kSwitchStates) {
        const SwitchState s = state;
        jobs.push_back({Path(std::string("tab") + suffix), 40, 60,
                        [s](juce::Graphics& g, int w, int h) { DrawRockerTab(g, w, h, s, juce::Colour(0xffe8dfc8)); }});
        jobs.push_back({Path(std::string("tabred") + suffix), 40, 60,
                        [s](juce::Graphics& g, int w, int h) { DrawRockerTab(g, w, h, s, juce::Colour(0xffb8322a)); }});
        jobs.push_back({Path(std::string("led") + suffix), 30, 30,
                        [s](juce::Graphics& g, int w, int h) { DrawLedSwitch(g, w, h, s); }});
        jobs.push_back(
            {Path(std::string("close") + suffix), 24, 24,
             [s, cross = palette.cream](juce::Graphics& g, int w, int h) { DrawCloseButton(g, w, h, s, cross); }});
        // Push buttons in the three widths the layout uses; the layout writes their texts.
        const std::pair<const char*, int> widths[] = {{"push", 88}, {"pushwide", 124}, {"pushsmall", 40}};
        for (const auto& [name, width] : widths)
            jobs.push_back(
                {Path(std::string(name) + suffix), width, 28,
                 [s, amber = palette.amber](juce::Graphics& g, int w, int h) { DrawPushButton(g, w, h, s, amber); }});
    }
}

void AddPanels(std::vector<ArtJob>& jobs, const LayoutTable& table, const Palette& palette)
{
    jobs.push_back({Path("background.png"), table.Size("EDITOR_W"), table.Size("EDITOR_H"), DrawBackground});
    // Section panels at the sizes the layout gives them, so that no bevel is stretched: image
    // "panel_<stem>.png" is PANEL_<STEM>_W by PANEL_<STEM>_H of the table.
    const char* const stems[] = {"manual", "bass",    "perc",   "mod",     "swell", "ext",  "effect",
                                 "reverb", "speaker", "tuning", "voicing", "midi",  "about"};
    for (const char* stem : stems) {
        const std::string size = "PANEL_" + juce::String(stem).toUpperCase().toStdString();
        jobs.push_back({Path("panel_" + std::string(stem) + ".png"), table.Size(size + "_W"), table.Size(size + "_H"),
                        [palette](juce::Graphics& g, int w, int h) { DrawSectionPanel(g, w, h, palette); }});
    }
}

} // namespace

std::vector<ArtJob> InstrumentArtTable(const juce::File& fontFolder, const LayoutTable& table)
{
    Fonts& fonts = SharedFonts();
    if (fonts.regular == nullptr)
        fonts.regular = LoadFace(fontFolder.getChildFile("DejaVuSans.ttf"));
    if (fonts.bold == nullptr)
        fonts.bold = LoadFace(fontFolder.getChildFile("DejaVuSans-Bold.ttf"));
    if (fonts.regular == nullptr || fonts.bold == nullptr)
        std::fprintf(stderr, "warning: the DejaVu fonts are not in %s; the art's texts use JUCE's default font\n",
                     fontFolder.getFullPathName().toRawUTF8());
    const Palette palette = ReadPalette(table);
    std::vector<ArtJob> jobs;
    AddDrawbars(jobs, table);
    AddKnobs(jobs, table, palette);
    AddSwitches(jobs, palette);
    AddPanels(jobs, table, palette);
    return jobs;
}

} // namespace Tessoly::ImageGen
