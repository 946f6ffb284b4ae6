// The font registry and the image cache against the build tree's copied fonts and generated
// images, plus files a test writes into its own resources folder.
#include "jucetessolylib/src/FontFileTypeface.h"
#include "jucetessolylib/src/TFont.h"
#include "jucetessolylib/tests/ui/UiTestLog.h"
#include "jucetessolylib/tests/ui_gui/UiGuiSupport.h"
#include "tools/imagegen/ImageCodes.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"

#include <string>
#include <vector>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::CException;
namespace Codes = Tessoly::ImageGen;

namespace {

// Only builds the path and creates nothing on disk, so a caller that writes there must create the
// parent folder first. The root is the environment's product resources folder, which is why a file
// placed at "bitmap/once.png" here is found by asking the cache for that same relative path.
juce::File OwnResource(const std::string& relativePath)
{
    return juce::File(juce::String(UiGuiEnvironment::ProductResourcesFolder()))
        .getChildFile(juce::String(relativePath));
}

// Returns void because ASSERT_TRUE needs it. A failed write therefore leaves only this helper and
// the calling test goes on. With the default side of 8, the pixels a test may probe run from 0 to
// 7 on both axes.
void WritePng(const juce::File& file, juce::Colour colour, int side = 8)
{
    file.getParentDirectory().createDirectory();
    juce::Image image(juce::Image::ARGB, side, side, true);
    image.clear(image.getBounds(), colour);
    // juce::FileOutputStream opens an existing file at its end. Without this deletion a second
    // WritePng to the same path would append the new PNG after the old one, and a reader would
    // still see the first picture.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
}

// ---- fonts ----------------------------------------------------------------------------------

class Fonts : public ::testing::Test {
protected:
    // Dropping the singleton before each test makes the first GetFont start without typefaces kept
    // by an earlier test, which the counts of searches below depend on. TearDown does the same for
    // whatever runs next.
    void SetUp() override { TFont::DestroyInstance(); }
    void TearDown() override { TFont::DestroyInstance(); }
};

TEST_F(Fonts, AnInstalledTypefaceIsTakenByNameWithoutTouchingTheFontsFolder)
{
    UiTestLog log;
    // "DejaVu Sans" is a family name, not a file name, so it is answered by the installed
    // typefaces. The two absent log texts below show that neither the miss nor the fonts folder
    // was reached. The request gives no size, hence the check for the default height of 14.
    const juce::Font font = TFont::GetInstance()->GetFont("DejaVu Sans");
    EXPECT_EQ(font.getTypefaceName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(font.getHeight(), 14.0f);
    EXPECT_FALSE(log.Contains("not available on the system"));
    EXPECT_FALSE(log.Contains("fonts/"));
}

TEST_F(Fonts, AFontFileIsLoadedOnceAndTheMissIsLoggedOnEveryRequest)
{
    UiTestLog log;
    TFont* fonts = TFont::GetInstance();
    const juce::Font first = fonts->GetFont("DejaVuSans-Bold.ttf");
    const juce::Font second = fonts->GetFont("DejaVuSans-Bold.ttf");
    // The two counts differ on purpose. Both requests first ask the system and log a miss, giving
    // 2, but only the first goes on to search for the file, giving 1. The second is served from
    // the typeface already loaded.
    EXPECT_EQ(log.Count("Font DejaVuSans-Bold.ttf not available on the system"), 2u);
    EXPECT_EQ(log.Count("[CONF] File found on"), 1u) << "the file is searched and read once";
    EXPECT_EQ(first.getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ(first.getTypefaceStyle(), "Bold");
    // Equal pointers prove that both fonts share one typeface object, which matching names and
    // styles alone would not.
    EXPECT_EQ(first.getTypefacePtr(), second.getTypefacePtr());

    // The loaded face draws text.
    juce::Image image(juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.setFont(first.withHeight(20.0f));
        g.drawText("Drawbar", image.getBounds(), juce::Justification::centred);
    }
    // The image starts fully transparent and only the text is drawn in white, so whitish pixels
    // can only come from glyphs. The bound of 50 is loose, so small rendering differences do not
    // matter.
    EXPECT_GT(CountPixels(image, image.getBounds(), IsWhitish), 50);
}

TEST_F(Fonts, ANameThatIsNoPlainFileNameIsRefusedBeforeAnySearch)
{
    UiTestLog log;
    // One name for each way of leaving the folder: a parent step, a subfolder, the bare parent, a
    // backslash, an absolute path, and the empty name. Some of these could lead to a real font, so
    // the exception has to come from the name and not from a failed lookup.
    for (const char* name : {"../fonts/DejaVuSans.ttf", "sub/DejaVuSans.ttf", "..", "a\\b.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ""}) {
        EXPECT_THROW(TFont::GetInstance()->GetFont(name), CException) << name;
    }
    // The prefix is shorter than the "[CONF] File found on" text counted in the test above, so
    // that line would be caught here as well.
    EXPECT_FALSE(log.Contains("[CONF] File"));
}

TEST_F(Fonts, AMissingOrBrokenFontFileThrows)
{
    try {
        TFont::GetInstance()->GetFont("NoSuchFont.ttf");
        FAIL() << "no exception";
    } catch (const CException& e) {
        // rfind with a start position of 0 can match only at index 0, so this is a prefix check.
        // Whatever follows the function name in the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Font NoSuchFont.ttf not existing on folder fonts/(Tessoly::JuceTessolyLib::TFont::LoadFont", 0),
                  0u)
            << e.what();
    }
    const juce::File broken = OwnResource("fonts/Broken.ttf");
    broken.getParentDirectory().createDirectory();
    // Data FreeType refuses (JUCE alone would crash on it) and an empty file.
    ASSERT_TRUE(broken.replaceWithText("not a font"));
    EXPECT_THROW(TFont::GetInstance()->GetFont("Broken.ttf"), CException);
    // The repeated request guards against the first failure leaving an entry that would then be
    // handed out as if it were a loaded font.
    EXPECT_THROW(TFont::GetInstance()->GetFont("Broken.ttf"), CException) << "a failure is not kept";
    const juce::File empty = OwnResource("fonts/Empty.ttf");
    ASSERT_TRUE(empty.replaceWithText(""));
    EXPECT_THROW(TFont::GetInstance()->GetFont("Empty.ttf"), CException);
}

// Where each glyph of `text` lands, and its width, at the sizes the layout uses.
std::vector<float> GlyphPlaces(const juce::Typeface::Ptr& face, const juce::String& text)
{
    // Holds three floats per glyph (left, baseline, right), one run of glyphs per height. A text
    // of 10 glyphs gives 5 * 10 * 3 = 150 values, so comparing two vectors also compares the
    // number of glyphs.
    std::vector<float> places;
    for (const float height : {9.0f, 11.0f, 12.0f, 14.0f, 32.0f}) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(juce::Font(face).withHeight(height), text, 0.0f, 0.0f);
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            places.insert(places.end(), {glyphs.getGlyph(i).getLeft(), glyphs.getGlyph(i).getBaselineY(),
                                         glyphs.getGlyph(i).getRight()});
    }
    return places;
}

TEST_F(Fonts, JucesDefaultFontIsTheShippedFaceWithTheGlyphsJuceReadsFromItsFile)
{
    // Kerned pairs, the layout's arrows and a character the face lacks (its empty-box glyph).
    const juce::String text = juce::String::fromUTF8("AVATAR To Wa 8' 16' \xe2\x97\x80\xe2\x96\xb6 \xe4\xb8\xad ms %");
    for (const bool bold : {false, true}) {
        const juce::Font font = juce::Font(12.0f, bold ? juce::Font::bold : juce::Font::plain);
        const juce::Typeface::Ptr shipped = font.getTypefacePtr();
        // This must stop the test when it fails. If JUCE had handed out its own typeface, the
        // comparisons below would set JUCE against itself and pass without testing anything.
        ASSERT_NE(dynamic_cast<FontFileTypeface*>(shipped.get()), nullptr) << "bold " << bold;
        EXPECT_EQ(shipped->getName(), "DejaVu Sans");
        EXPECT_EQ(shipped->getStyle(), bold ? "Bold" : "Book");

        std::string path;
        ASSERT_TRUE(Tessoly::Resources::GetInstance()->FindFile(
            bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf", path));
        juce::MemoryBlock data;
        ASSERT_TRUE(juce::File(juce::String(path)).loadFileAsData(data));
        // The reference typeface is built by JUCE from the bytes of the same font file, so any
        // difference below comes from the way FontFileTypeface reads the file and not from a
        // different font version.
        const juce::Typeface::Ptr juces = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
        // Same metrics, outlines and places (kerning included): the renderer draws the same pixels.
        EXPECT_EQ(shipped->getAscent(), juces->getAscent());
        EXPECT_EQ(shipped->getStringWidth(text), juces->getStringWidth(text));
        EXPECT_EQ(GlyphPlaces(shipped, text), GlyphPlaces(juces, text)) << "bold " << bold;
        // Every kerned pair among the printable ASCII characters and the layout's arrows.
        std::vector<juce::juce_wchar> set{0x25c0, 0x25b6};
        // Adds the 95 characters from space to tilde to the two arrows. The set then holds 97
        // entries and the loops below compare 97 * 97 = 9409 ordered pairs for each weight.
        for (juce::juce_wchar c = ' '; c <= '~'; ++c)
            set.push_back(c);
        int kerned = 0;
        for (const juce::juce_wchar left : set)
            for (const juce::juce_wchar right : set) {
                const juce::String pair = juce::String::charToString(left) + juce::String::charToString(right);
                const float width = shipped->getStringWidth(pair);
                EXPECT_EQ(width, juces->getStringWidth(pair)) << pair;
                // A pair counts as kerned when its width differs from the sum of its two single
                // widths. If a pair measures 12.5 and its letters 7 and 6, then 12.5 differs from
                // 13 and the count goes up by one.
                kerned += width != shipped->getStringWidth(juce::String::charToString(left)) +
                                       shipped->getStringWidth(juce::String::charToString(right))
                              ? 1
                              : 0;
            }
        // Without this bound the width comparison would also pass if both typefaces ignored
        // kerning altogether.
        EXPECT_GT(kerned, 100) << "the face kerns";
        for (const juce::juce_wchar c : text) {
            juce::Path ours;
            juce::Path theirs;
            // The character code itself is passed as the glyph number, to both typefaces alike.
            // The text includes a character the face lacks, so the outline of the substitute box
            // is compared as well.
            EXPECT_TRUE(shipped->getOutlineForGlyph(static_cast<int>(c), ours));
            EXPECT_TRUE(juces->getOutlineForGlyph(static_cast<int>(c), theirs));
            EXPECT_EQ(ours.toString(), theirs.toString()) << "character " << static_cast<int>(c);
        }
    }
    // A style the family lacks takes its first face, as JUCE's choice among installed fonts does.
    EXPECT_EQ(juce::Font(12.0f, juce::Font::italic).getTypefacePtr(), juce::Font(12.0f).getTypefacePtr());
    // Bold italic falls back to the plain face, not to the bold one: asking for a combination the
    // family lacks drops both styles.
    EXPECT_EQ(juce::Font(12.0f, juce::Font::bold | juce::Font::italic).getTypefacePtr(),
              juce::Font(12.0f).getTypefacePtr());
}

// ---- images ---------------------------------------------------------------------------------

class Images : public ::testing::Test {
protected:
    // This empties the cache object only. Decoded pixels can outlive it, as the test on changed
    // files shows, so a test that counts decodes has to compare with a starting value and not with
    // zero.
    void SetUp() override { TessolyImageManager::DestroyInstance(); }
    void TearDown() override { TessolyImageManager::DestroyInstance(); }
    // Fetches the instance on every call, so a call made after DestroyInstance reaches a new
    // cache. Do not keep the reference across a DestroyInstance.
    static TessolyImageManager& Cache() { return *TessolyImageManager::GetInstance(); }
};

TEST_F(Images, OnePathIsDecodedOnceAndShared)
{
    const juce::File file = OwnResource("bitmap/once.png");
    WritePng(file, juce::Colours::orange);
    const juce::Image first = Cache().GetImage("bitmap/once.png", "");
    ASSERT_TRUE(first.isValid());
    // With the file gone, the second request can succeed only from memory. The shared pixel data
    // checked below shows that it hands out the same pixels and not a copy.
    ASSERT_TRUE(file.deleteFile());
    const juce::Image second = Cache().GetImage("bitmap/once.png", "");
    EXPECT_EQ(first.getPixelData(), second.getPixelData());
    EXPECT_EQ(Cache().GetCachedCount(), 1u);
    EXPECT_EQ(second.getPixelAt(4, 4), juce::Colours::orange);
}

TEST_F(Images, TheNextCacheDecodesOnlyTheFilesChangedOnDisk)
{
    const juce::File file = OwnResource("bitmap/kept.png");
    WritePng(file, juce::Colours::orange);
    ASSERT_EQ(Cache().GetImage("bitmap/kept.png", "").getPixelAt(4, 4), juce::Colours::orange);
    // The decode counter is static and runs on across caches, so the checks below are relative to
    // this value.
    const size_t decodes = TessolyImageManager::GetDecodeCount();

    // A new cache (the next editor) shows the kept pixels without reading the file again.
    TessolyImageManager::DestroyInstance();
    EXPECT_EQ(Cache().GetImage("bitmap/kept.png", "").getPixelAt(4, 4), juce::Colours::orange);
    EXPECT_EQ(TessolyImageManager::GetDecodeCount(), decodes);

    // A file written since is read again.
    WritePng(file, juce::Colours::green);
    // A new cache is needed for the change to be noticed, since within one cache a path that was
    // already answered is not looked up again.
    TessolyImageManager::DestroyInstance();
    EXPECT_EQ(Cache().GetImage("bitmap/kept.png", "").getPixelAt(4, 4), juce::Colours::green);
    EXPECT_EQ(TessolyImageManager::GetDecodeCount(), decodes + 1);

    // A file removed since is searched for again, not shown from memory.
    ASSERT_TRUE(file.deleteFile());
    TessolyImageManager::DestroyInstance();
    EXPECT_FALSE(Cache().GetImage("bitmap/kept.png", "").isValid());
}

TEST_F(Images, OnlyFullyOpaqueImagesLoseTheirAlphaChannel)
{
    const juce::File opaque = OwnResource("bitmap/opaque.png");
    const juce::File translucent = OwnResource("bitmap/translucent.png");
    WritePng(opaque, juce::Colours::orange);
    WritePng(translucent, juce::Colours::orange.withAlpha(0.5f));
    const juce::Image solid = Cache().GetImage("bitmap/opaque.png", "");
    const juce::Image seeThrough = Cache().GetImage("bitmap/translucent.png", "");
    // WritePng builds both pictures as ARGB, so the choice of format has to follow from the alpha
    // values of the pixels and not from the format they were written from.
    EXPECT_EQ(solid.getFormat(), juce::Image::RGB);
    EXPECT_EQ(solid.getPixelAt(3, 3), juce::Colours::orange);
    ASSERT_EQ(seeThrough.getFormat(), juce::Image::ARGB);
    // Half of 255 is 127.5, so both 127 and 128 are fair roundings; the tolerance of 1 accepts
    // either.
    EXPECT_NEAR(seeThrough.getPixelAt(3, 3).getAlpha(), 128, 1);
}

TEST_F(Images, TheSkinPlaceholderGivesOneEntryPerSkin)
{
    // The second argument of GetImage replaces __SKIN__ in this path. The cache entry belongs to
    // the path after replacement, so red and blue do not overwrite each other.
    const std::string path = "bitmap/test/__SKIN__/panel.png";
    const juce::Image red = Cache().GetImage(path, Codes::kTestSkinRed);
    const juce::Image blue = Cache().GetImage(path, Codes::kTestSkinBlue);
    ASSERT_TRUE(red.isValid());
    ASSERT_TRUE(blue.isValid());
    EXPECT_EQ(red.getPixelAt(5, 5).getARGB(), Codes::kTestSkinRedColour);
    EXPECT_EQ(blue.getPixelAt(5, 5).getARGB(), Codes::kTestSkinBlueColour);
    // Without a skin the placeholder stays in the path, which names no file.
    EXPECT_FALSE(Cache().GetImage(path, "").isValid());
    // Three entries: red, blue, and the miss for the path that kept its placeholder, because
    // misses take up an entry too.
    EXPECT_EQ(Cache().GetCachedCount(), 3u);
}

TEST_F(Images, AMissIsRememberedUntilANewCache)
{
    const juce::File file = OwnResource("bitmap/late.png");
    // Removes a file left behind by an earlier run, which would turn the first request into a hit.
    file.deleteFile();
    EXPECT_FALSE(Cache().GetImage("bitmap/late.png", "").isValid());
    WritePng(file, juce::Colours::green);
    // The file exists by now, yet the answer is still null because the miss was stored under this
    // path. Only the new cache created below searches again.
    EXPECT_FALSE(Cache().GetImage("bitmap/late.png", "").isValid());
    EXPECT_EQ(Cache().GetCachedCount(), 1u);
    TessolyImageManager::DestroyInstance();
    EXPECT_TRUE(Cache().GetImage("bitmap/late.png", "").isValid());
}

TEST_F(Images, AbsolutePathsLoadAndTheWorkingFolderIsNeverSearched)
{
    const juce::File absolute =
        juce::File(juce::String(UiGuiEnvironment::ProductResourcesFolder())).getChildFile("elsewhere/abs.png");
    WritePng(absolute, juce::Colours::cyan);
    // The file lies in "elsewhere", outside the "bitmap" folder the other tests use, and is
    // reached by its full path alone.
    const juce::Image image = Cache().GetImage(absolute.getFullPathName().toStdString(), "");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colours::cyan);

    // An image planted in whatever folder the host was started from is not read.
    const juce::File local = juce::File::getCurrentWorkingDirectory().getChildFile("zem_cwd_image_test.png");
    WritePng(local, juce::Colours::magenta);
    EXPECT_FALSE(Cache().GetImage("zem_cwd_image_test.png", "").isValid());
    // This file lies outside the resources folder, so the test removes it itself. The check before
    // it is an EXPECT, so a failure there does not skip the removal.
    local.deleteFile();
}

TEST_F(Images, AFileThatIsNoImageGivesANullImage)
{
    const juce::File file = OwnResource("bitmap/text.png");
    file.getParentDirectory().createDirectory();
    // The name ends in .png, so the null image has to come from the content being rejected and not
    // from a missing file.
    ASSERT_TRUE(file.replaceWithText("not an image"));
    EXPECT_FALSE(Cache().GetImage("bitmap/text.png", "").isValid());
}

TEST_F(Images, PredefinedImagesByNumber)
{
    UiTestLog log;
    for (int32_t number : {PredefinedImage::kCrossButtonPressed, PredefinedImage::kCrossButtonHover,
                           PredefinedImage::kCrossButtonInactive}) {
        const juce::Image image = Cache().GetPredefinedImage(number);
        ASSERT_TRUE(image.isValid()) << number;
        EXPECT_EQ(image.getWidth(), image.getHeight());
        EXPECT_GT(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 200);
    }
    // A point away from the centre, where the three images are told apart by their colour.
    // Neighbours are compared, 0 with 1 and 1 with 2; 0 and 2 are not compared with each other.
    const juce::Point<int> plate(3, 9);
    EXPECT_NE(Cache().GetImage(0).getPixelAt(plate.x, plate.y), Cache().GetImage(1).getPixelAt(plate.x, plate.y));
    EXPECT_NE(Cache().GetImage(1).getPixelAt(plate.x, plate.y), Cache().GetImage(2).getPixelAt(plate.x, plate.y));
    // The numbers 3 and -1 lie just outside 0 to 2 on either side. Both give a null image and a
    // log line instead of an exception.
    for (int32_t number : {3, -1}) {
        EXPECT_FALSE(Cache().GetImage(number).isValid());
        EXPECT_TRUE(log.Contains("Predefined image path not found : " + std::to_string(number)));
    }
}

TEST_F(Images, HandedOutImagesOutliveTheCache)
{
    const juce::Image image = Cache().GetImage("bitmap/test/button_on.png", "");
    // juce::Image counts references to its pixel data, so the copy held here keeps the pixels
    // alive after the cache has let go of its own.
    TessolyImageManager::DestroyInstance();
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getPixelAt(2, 2).getARGB(), Codes::kTestButtonOnColour);
}

TEST_F(Images, GeneratedTestStripsCarryTheirFrameColours)
{
    const juce::Image vertical = Cache().GetImage("bitmap/test/strip_vertical.png", "");
    const juce::Image horizontal = Cache().GetImage("bitmap/test/strip_horizontal.png", "");
    ASSERT_EQ(vertical.getHeight(), Codes::kTestStripFrames * Codes::kTestStripFrameSide);
    ASSERT_EQ(horizontal.getWidth(), Codes::kTestStripFrames * Codes::kTestStripFrameSide);
    const int middle = Codes::kTestStripFrameSide / 2;
    for (int i = 0; i < Codes::kTestStripFrames; ++i) {
        // Points at the middle of frame i along the strip, away from the frame borders. For i = 2
        // that is two whole frame sides plus half a side. Across the strip the probe stays at
        // `middle`.
        const int offset = i * Codes::kTestStripFrameSide + middle;
        EXPECT_EQ(vertical.getPixelAt(middle, offset).getARGB(), Codes::FrameColour(i)) << i;
        EXPECT_EQ(horizontal.getPixelAt(offset, middle).getARGB(), Codes::FrameColour(i)) << i;
    }
    for (int n = 1; n <= Codes::kTestAnimationFrames; ++n) {
        // The files are numbered from 1 and the colours from 0, so fade_1.png carries
        // FrameColour(0). That is why the check below subtracts one.
        const juce::Image frame = Cache().GetImage("bitmap/test/anim/fade_" + std::to_string(n) + ".png", "");
        ASSERT_TRUE(frame.isValid()) << n;
        EXPECT_EQ(frame.getPixelAt(3, 3).getARGB(), Codes::FrameColour(n - 1)) << n;
    }
}

} // namespace
