/*
 * Builds the list of drawing jobs for a knob film strip, four lamp states and the images of a
 * small keyboard. Nothing is painted while the list is built: each job carries a path, a size and
 * a function that paints when its caller runs it. The keyboard part works out every key's place
 * and shape from its note number, and puts the place into the file name. The drawing functions
 * paint back to front, so the order of their fills matters.
 */
#include "tools/imagegen/WidgetArt.h"

#include <string>

namespace Tessoly::ImageGen {

namespace {

constexpr float kPi = juce::MathConstants<float>::pi;
const juce::Colour kOrange(0xffff9a2e);
const juce::Colour kDarkBody(0xff26272b);

// ---- matrix knob: 95 frames of 37 x 37, a dark cap with an orange value arc -------------------

constexpr int kMatrixKnobSide = 37;
// With 95 frames the middle one, frame 47, has the value 47 / 94 = 0.5 exactly.
constexpr int kMatrixKnobFrames = 95;
// The arc sweeps 270 degrees, from 7:30 to 4:30.
constexpr float kArcStart = -0.75f * kPi;
// Radians clockwise from twelve o'clock, as JUCE counts them, so the value 0.5 gives angle 0 and
// the pointer stands upright.
constexpr float kArcEnd = 0.75f * kPi;

// Expects a value from 0 to 1. All radii follow from the frame's width: 37 gives outer 16.5, track
// 15 and cap 11.5. The 3 pixel groove then ends at 16.5, which leaves 2 pixels free so that
// nothing spills into the next frame of the strip.
void DrawMatrixKnobFrame(juce::Graphics& g, juce::Rectangle<float> frame, float value)
{
    const juce::Point<float> c = frame.getCentre();
    const float outer = frame.getWidth() * 0.5f - 2.0f;
    const float track = outer - 1.5f;
    juce::Path background;
    background.addCentredArc(c.x, c.y, track, track, 0.0f, kArcStart, kArcEnd, true);
    g.setColour(juce::Colour(0xff101012));
    g.strokePath(background, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // At 0 the arc is left out, so the first frame shows the bare groove.
    if (value > 0.0f) {
        juce::Path arc;
        arc.addCentredArc(c.x, c.y, track, track, 0.0f, kArcStart, kArcStart + value * (kArcEnd - kArcStart), true);
        g.setColour(kOrange);
        g.strokePath(arc, juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    // The cap: lit at the top left, with a soft shadow to the bottom right.
    const float cap = outer - 5.0f;
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillEllipse(c.x - cap + 1.0f, c.y - cap + 1.5f, cap * 2.0f, cap * 2.0f);
    g.setGradientFill(juce::ColourGradient(kDarkBody.brighter(0.6f), c.x - cap, c.y - cap, kDarkBody.darker(0.5f),
                                           c.x + cap, c.y + cap, false));
    g.fillEllipse(c.x - cap, c.y - cap, cap * 2.0f, cap * 2.0f);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.drawEllipse(c.x - cap + 0.5f, c.y - cap + 0.5f, cap * 2.0f - 1.0f, cap * 2.0f - 1.0f, 1.0f);
    // The pointer.
    const float angle = kArcStart + value * (kArcEnd - kArcStart);
    // The angle is the one at which the orange arc ends, so pointer and arc must keep the same
    // formula. On a cap of 11.5 the line runs from radius 3.45 to 10.
    const juce::Point<float> tip = c.getPointOnCircumference(cap - 1.5f, angle);
    const juce::Point<float> base = c.getPointOnCircumference(cap * 0.3f, angle);
    g.setColour(juce::Colour(0xfff4ead2));
    g.drawLine({base, tip}, 2.0f);
}

// Stacks square frames from top to bottom, each as high as the strip is wide. Dividing by the
// frame count less one lets the last frame reach exactly 1.
void DrawMatrixKnobStrip(juce::Graphics& g, int width, int)
{
    for (int i = 0; i < kMatrixKnobFrames; ++i)
        DrawMatrixKnobFrame(g, juce::Rectangle<float>(0.0f, float(i * width), float(width), float(width)),
                            float(i) / float(kMatrixKnobFrames - 1));
}

// ---- matrix LED: a round lamp in the middle of a cell-sized transparent square ----------------

void DrawMatrixLed(juce::Graphics& g, int width, int height, bool on, bool hover)
{
    const juce::Point<float> c(width * 0.5f, height * 0.5f);
    constexpr float radius = 6.5f;
    if (on) {
        // The glow spills out around the lamp.
        g.setGradientFill(juce::ColourGradient(kOrange.withAlpha(hover ? 0.7f : 0.5f), c.x, c.y,
                                               kOrange.withAlpha(0.0f), c.x + radius * 2.4f, c.y, true));
        // The gradient reaches zero alpha at this ellipse's edge, 6.5 * 2.4 = 15.6 pixels out, so
        // the glow has no visible rim and stays inside the 18.5 pixel half cell.
        g.fillEllipse(c.x - radius * 2.4f, c.y - radius * 2.4f, radius * 4.8f, radius * 4.8f);
    }
    // The bezel, lit from the top left.
    const float bezel = radius + 2.0f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a5a60), c.x - bezel, c.y - bezel, juce::Colour(0xff0c0c0e),
                                           c.x + bezel, c.y + bezel, false));
    // Opaque, so it hides the middle of the glow; the lamp then covers all but a 2 pixel ring of
    // it.
    g.fillEllipse(c.x - bezel, c.y - bezel, bezel * 2.0f, bezel * 2.0f);
    const juce::Colour lamp = on ? (hover ? kOrange.brighter(0.35f) : kOrange)
                                 : (hover ? juce::Colour(0xff6a4320) : juce::Colour(0xff3a2a18));
    g.setGradientFill(juce::ColourGradient(lamp.brighter(0.5f), c.x - radius * 0.5f, c.y - radius * 0.5f,
                                           lamp.darker(0.4f), c.x + radius, c.y + radius, true));
    g.fillEllipse(c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f);
    // The reflection of the light on the glass.
    g.setColour(juce::Colours::white.withAlpha(on ? 0.55f : 0.25f));
    g.fillEllipse(c.x - radius * 0.6f, c.y - radius * 0.7f, radius * 0.7f, radius * 0.5f);
    if (hover) {
        g.setColour(kOrange.withAlpha(0.8f));
        // Radius 9.5, just outside the bezel's 8.5, and drawn for lit and unlit lamps alike.
        g.drawEllipse(c.x - bezel - 1.0f, c.y - bezel - 1.0f, bezel * 2.0f + 2.0f, bezel * 2.0f + 2.0f, 1.2f);
    }
}

// ---- keyboard keys -----------------------------------------------------------------------------

constexpr int kWhiteKeyWidth = 24;
constexpr int kWhiteKeyHeight = 120;
// An even width keeps the half used by KeyX and by the notches a whole 7 pixels.
constexpr int kBlackKeyWidth = 14;
constexpr int kBlackKeyHeight = 76;
constexpr int kNotesPerOctave = 12;
// How far a pressed key sinks: shorter visible front, darker surface.
constexpr float kPressedInset = 3.0f;

// Counts semitones from C, as 48 % 12 is 0. Notes must not be negative: their remainder would
// match none of the cases.
bool IsBlack(int note)
{
    const int n = note % kNotesPerOctave;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

// The black keys cut into the white key's top on its left and right sides.
void WhiteKeyNotches(int note, int firstNote, int lastNote, bool& left, bool& right)
{
    // The outermost keys get no notch on their outer side, since no black key is drawn there. Note
    // 50 has black keys on both sides and gets two notches; note 72 is the last and gets none on
    // its right.
    left = note > firstNote && IsBlack(note - 1);
    right = note < lastNote && IsBlack(note + 1);
}

void DrawWhiteKey(juce::Graphics& g, int width, int height, bool leftNotch, bool rightNotch, bool down)
{
    // Half a black key plus half a pixel, 7.5, and one pixel deeper than the black key, 77, so a
    // narrow gap stays between the two.
    const float notch = kBlackKeyWidth * 0.5f + 0.5f;
    const float notchDepth = float(kBlackKeyHeight) + 1.0f;
    juce::Path key;
    const float left = 0.5f;
    const float right = width - 0.5f;
    // A pressed key reaches one pixel lower: 119.5 instead of 118.5 on a 120 pixel image.
    const float bottom = height - (down ? 0.5f : 1.5f);
    // The outline runs clockwise from the top left, so the right notch comes before the bottom
    // edge and the left notch last; closing the path draws the remaining left side.
    key.startNewSubPath(leftNotch ? left + notch : left, 0.0f);
    key.lineTo(rightNotch ? right - notch : right, 0.0f);
    if (rightNotch) {
        key.lineTo(right - notch, notchDepth);
        key.lineTo(right, notchDepth);
    }
    key.lineTo(right, bottom - 3.0f);
    key.quadraticTo(right, bottom, right - 3.0f, bottom);
    key.lineTo(left + 3.0f, bottom);
    key.quadraticTo(left, bottom, left, bottom - 3.0f);
    if (leftNotch) {
        key.lineTo(left, notchDepth);
        key.lineTo(left + notch, notchDepth);
    }
    key.closeSubPath();
    const juce::Colour ivory = down ? juce::Colour(0xffd8d0bc) : juce::Colour(0xfff3ede0);
    g.setGradientFill(juce::ColourGradient(ivory.brighter(0.1f), 0.0f, 0.0f, ivory.darker(0.12f), float(width),
                                           float(height), false));
    g.fillPath(key);
    // The front lip: a pressed key shows less of it.
    const float lip = down ? kPressedInset : 2.0f * kPressedInset;
    g.setColour(ivory.darker(0.3f));
    // Inset by 2 pixels at the sides and one at the bottom, to keep clear of the outline.
    g.fillRect(juce::Rectangle<float>(left + 2.0f, bottom - lip, right - left - 4.0f, lip - 1.0f));
    if (down) {
        g.setColour(kOrange.withAlpha(0.35f));
        g.fillRect(juce::Rectangle<float>(left + 3.0f, bottom - lip - 4.0f, right - left - 6.0f, 2.0f));
    }
    g.setColour(juce::Colour(0xff202022));
    // Drawn last so that the outline covers the edges of the fills.
    g.strokePath(key, juce::PathStrokeType(1.0f));
}

void DrawBlackKey(juce::Graphics& g, int width, int height, bool down)
{
    const juce::Rectangle<float> body =
        juce::Rectangle<float>(0.0f, 0.0f, float(width), float(height)).reduced(0.5f, 0.0f);
    g.setColour(juce::Colour(0xff050506));
    g.fillRoundedRectangle(body, 2.0f);
    // The lit top surface, shorter when pressed.
    const float front = down ? kPressedInset : 2.5f * kPressedInset;
    // Leaves a dark front of 8.5 pixels at rest and 4 when pressed, so on a 76 pixel key the
    // surface ends at 67.5 or at 72.
    const juce::Rectangle<float> top = body.reduced(2.0f, 0.0f).withTrimmedBottom(front + 1.0f);
    const juce::Colour surface = down ? juce::Colour(0xff1c1c20) : juce::Colour(0xff2e2e34);
    g.setGradientFill(juce::ColourGradient(surface.brighter(0.5f), top.getX(), top.getY(), surface.darker(0.3f),
                                           top.getRight(), top.getBottom(), false));
    g.fillRoundedRectangle(top, 1.5f);
    if (down) {
        g.setColour(kOrange.withAlpha(0.6f));
        g.fillRect(top.withTop(top.getBottom() - 2.0f).reduced(1.0f, 0.0f));
    }
}

// Black keys sit over the gap between their two white neighbours.
int KeyX(int note, int firstNote)
{
    // Counts the white keys before this note. For note 49 that is one, so x is 24 - 7 = 17 and the
    // key spans 17 to 31, centred on the gap at 24. The first note must be white, or its x would
    // be -7.
    int whites = 0;
    for (int n = firstNote; n < note; ++n)
        whites += IsBlack(n) ? 0 : 1;
    return IsBlack(note) ? whites * kWhiteKeyWidth - kBlackKeyWidth / 2 : whites * kWhiteKeyWidth;
}

void AddKeyboard(std::vector<ArtJob>& jobs)
{
    const int lastNote = kKeyboardFirstNote + kKeyboardKeyCount - 1;
    for (int note = kKeyboardFirstNote; note <= lastNote; ++note) {
        const bool black = IsBlack(note);
        // Goes into the file name only; each image is drawn from its own origin. Note 49 at rest
        // becomes key_up_49_bounds_17_14.png, and its pressed image has the same x and width, so
        // the two fit the same place.
        const int x = KeyX(note, kKeyboardFirstNote);
        const int width = black ? kBlackKeyWidth : kWhiteKeyWidth;
        const int height = black ? kBlackKeyHeight : kWhiteKeyHeight;
        bool leftNotch = false;
        bool rightNotch = false;
        WhiteKeyNotches(note, kKeyboardFirstNote, lastNote, leftNotch, rightNotch);
        for (const bool down : {false, true}) {
            // key_<up|down>_<note>_bounds_<x>_<width>: the keyboard reads the note and the x.
            const std::string path = std::string(kKeyboardFolder) + "/key_" + (down ? "down" : "up") + "_" +
                                     std::to_string(note) + "_bounds_" + std::to_string(x) + "_" +
                                     std::to_string(width) + ".png";
            if (black)
                jobs.push_back(
                    {path, width, height, [down](juce::Graphics& g, int w, int h) { DrawBlackKey(g, w, h, down); }});
            else
                jobs.push_back({path, width, height, [=](juce::Graphics& g, int w, int h) {
                                    // The flags are captured by value because the job runs after
                                    // this loop's variables are gone.
                                    DrawWhiteKey(g, w, h, leftNotch, rightNotch, down);
                                }});
        }
    }
}

} // namespace

std::vector<ArtJob> WidgetArtTable()
{
    std::vector<ArtJob> jobs;
    jobs.push_back(
        {"bitmap/knobs/MatrixKnob.png", kMatrixKnobSide, kMatrixKnobSide * kMatrixKnobFrames, DrawMatrixKnobStrip});
    const struct {
        const char* path;
        bool on;
        bool hover;
    } leds[] = {{"bitmap/basics/LEDOn.png", true, false},
                {"bitmap/basics/LEDHoverOn.png", true, true},
                {"bitmap/basics/LEDOff.png", false, false},
                {"bitmap/basics/LEDHoverOff.png", false, true}};
    // Each function keeps copies of the two flags, as the array ends with this call.
    for (const auto& led : leds)
        jobs.push_back(
            {led.path, kMatrixKnobSide, kMatrixKnobSide,
             [on = led.on, hover = led.hover](juce::Graphics& g, int w, int h) { DrawMatrixLed(g, w, h, on, hover); }});
    AddKeyboard(jobs);
    return jobs;
}

} // namespace Tessoly::ImageGen
