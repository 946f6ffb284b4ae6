#include "jucetessolylib/src/FontFileTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Tessoly::JuceTessolyLib {

// The FreeType face over its data, with a library of its own (FreeType objects of one library
// are not to be used from two threads at once).
struct FontFileTypeface::Face {
    std::string data; // FreeType reads the face from it while the face lives
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Read at the first kerning: every (glyph, character) of the character map, sorted, and the
    // glyph pairs of the "kern" table (left << 16 | right, sorted), among which are all pairs
    // FreeType kerns; without a readable table every glyph is asked.
    bool kerningRead = false;
    std::vector<std::pair<FT_UInt, FT_ULong>> characters;
    std::vector<std::uint32_t> kernPairs;
    bool kernPairsKnown = false;

    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

namespace {

// Glyph units of the outlines: unscaled, unhinted, so that the renderer scales them itself.
constexpr FT_Int32 kGlyphLoadFlags =
    FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING;

// Converts an outline to a path of font height 1 (y down); false for a malformed cubic segment.
bool ReadOutline(const FT_Outline& outline, float scale, juce::Path& shape)
{
    const float scaleX = scale;
    const float scaleY = -scale;
    const FT_Vector* points = outline.points;
    const auto tag = [&outline](int p) { return FT_CURVE_TAG(outline.tags[p]); };
    for (int c = 0; c < outline.n_contours; ++c) {
        const int startPoint = c == 0 ? 0 : outline.contours[c - 1] + 1;
        const int endPoint = outline.contours[c];
        for (int p = startPoint; p <= endPoint; ++p) {
            const float x = scaleX * static_cast<float>(points[p].x);
            const float y = scaleY * static_cast<float>(points[p].y);
            if (p == startPoint) {
                if (tag(p) == FT_CURVE_TAG_CONIC) {
                    // A contour starting off the curve starts at the end point, or halfway to it.
                    float x2 = scaleX * static_cast<float>(points[endPoint].x);
                    float y2 = scaleY * static_cast<float>(points[endPoint].y);
                    if (tag(endPoint) != FT_CURVE_TAG_ON) {
                        x2 = (x + x2) * 0.5f;
                        y2 = (y + y2) * 0.5f;
                    }
                    shape.startNewSubPath(x2, y2);
                } else {
                    shape.startNewSubPath(x, y);
                }
            }
            if (tag(p) == FT_CURVE_TAG_ON) {
                if (p != startPoint)
                    shape.lineTo(x, y);
            } else if (tag(p) == FT_CURVE_TAG_CONIC) {
                const int next = p == endPoint ? startPoint : p + 1;
                float x2 = scaleX * static_cast<float>(points[next].x);
                float y2 = scaleY * static_cast<float>(points[next].y);
                if (tag(next) == FT_CURVE_TAG_CONIC) {
                    x2 = (x + x2) * 0.5f;
                    y2 = (y + y2) * 0.5f;
                } else {
                    ++p;
                }
                shape.quadraticTo(x, y, x2, y2);
            } else if (tag(p) == FT_CURVE_TAG_CUBIC) {
                const int next1 = p + 1;
                const int next2 = p == endPoint - 1 ? startPoint : p + 2;
                if (p >= endPoint || tag(next1) != FT_CURVE_TAG_CUBIC || tag(next2) != FT_CURVE_TAG_ON)
                    return false;
                shape.cubicTo(
                    x, y, scaleX * static_cast<float>(points[next1].x), scaleY * static_cast<float>(points[next1].y),
                    scaleX * static_cast<float>(points[next2].x), scaleY * static_cast<float>(points[next2].y));
                p += 2;
            }
        }
        shape.closeSubPath();
    }
    return true;
}

float FaceHeight(FT_Face face) { return static_cast<float>(face->ascender - face->descender); }

// Subtable header: version, length, coverage, pair count and three search fields; then the
// pairs of six bytes each (left glyph, right glyph, value).
constexpr size_t kKernHeaderBytes = 4;
constexpr size_t kKernSubtableHeaderBytes = 14;
constexpr size_t kKernPairBytes = 6;

// The pairs of every format-0 subtable of the "kern" table, walked as FreeType walks it (broken
// lengths and counts cut to the table); false when the face has no such table.
bool ReadKernPairs(FT_Face face, std::vector<std::uint32_t>& pairs)
{
    FT_ULong size = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &size) != 0 || size < kKernHeaderBytes)
        return false;
    std::vector<FT_Byte> table(size);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &size) != 0)
        return false;
    const auto u16 = [&table](size_t at) { return static_cast<std::uint32_t>(table[at] << 8 | table[at + 1]); };
    size_t at = kKernHeaderBytes;
    for (std::uint32_t count = u16(2); count > 0 && at + 6 <= size; --count) {
        const size_t length = u16(at + 2);
        const std::uint32_t format = u16(at + 4) >> 8;
        if (length <= kKernSubtableHeaderBytes)
            break;
        const size_t next = std::min<size_t>(at + length, size);
        if (format == 0 && at + kKernSubtableHeaderBytes <= next) {
            const size_t first = at + kKernSubtableHeaderBytes;
            const size_t n = std::min<size_t>(u16(at + 6), (next - first) / kKernPairBytes);
            for (size_t i = 0; i < n; ++i)
                pairs.push_back(u16(first + i * kKernPairBytes) << 16 | u16(first + i * kKernPairBytes + 2));
        }
        at = next;
    }
    std::sort(pairs.begin(), pairs.end());
    return true;
}

} // namespace

juce::Typeface::Ptr FontFileTypeface::Create(std::string data)
{
    auto face = std::make_unique<Face>();
    face->data = std::move(data);
    if (face->data.empty() || FT_Init_FreeType(&face->library) != 0)
        return nullptr;
    if (FT_New_Memory_Face(face->library, reinterpret_cast<const FT_Byte*>(face->data.data()),
                           static_cast<FT_Long>(face->data.size()), 0, &face->face) != 0) {
        face->face = nullptr;
        return nullptr;
    }
    if (face->face->num_charmaps <= 0 || FaceHeight(face->face) <= 0.0f)
        return nullptr;
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0)
        FT_Set_Charmap(face->face, face->face->charmaps[0]);
    return new FontFileTypeface(std::move(face));
}

FontFileTypeface::FontFileTypeface(std::unique_ptr<Face> face) : mFace(std::move(face))
{
    const FT_Face ft = mFace->face;
    setCharacteristics(juce::String(ft->family_name), juce::String(ft->style_name),
                       static_cast<float>(ft->ascender) / FaceHeight(ft), L' ');
}

FontFileTypeface::~FontFileTypeface() = default;

bool FontFileTypeface::loadGlyphIfPossible(juce::juce_wchar character)
{
    const FT_Face face = mFace->face;
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(character));
    if (FT_Load_Glyph(face, glyph, kGlyphLoadFlags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    const float scale = 1.0f / FaceHeight(face);
    juce::Path shape;
    if (!ReadOutline(face->glyph->outline, scale, shape))
        return false;
    addGlyph(character, shape, static_cast<float>(face->glyph->metrics.horiAdvance) * scale);
    if ((face->face_flags & FT_FACE_FLAG_KERNING) != 0)
        AddKerning(character, glyph);
    return true;
}

void FontFileTypeface::AddKerning(juce::juce_wchar character, unsigned glyph)
{
    Face& f = *mFace;
    if (!f.kerningRead) {
        f.kerningRead = true;
        FT_UInt right = 0;
        for (FT_ULong code = FT_Get_First_Char(f.face, &right); right != 0;
             code = FT_Get_Next_Char(f.face, code, &right))
            f.characters.emplace_back(right, code);
        std::sort(f.characters.begin(), f.characters.end());
        f.kernPairsKnown = ReadKernPairs(f.face, f.kernPairs);
    }
    const float height = FaceHeight(f.face);
    // One question to FreeType per right glyph; the answer holds for each character drawn with it.
    const auto kernWith = [&](FT_UInt right) {
        const auto byGlyph = [](const std::pair<FT_UInt, FT_ULong>& entry, FT_UInt g) { return entry.first < g; };
        auto entry = std::lower_bound(f.characters.begin(), f.characters.end(), right, byGlyph);
        FT_Vector kerning;
        if (entry == f.characters.end() || entry->first != right ||
            FT_Get_Kerning(f.face, glyph, right, FT_KERNING_UNSCALED, &kerning) != 0 || kerning.x == 0)
            return;
        for (; entry != f.characters.end() && entry->first == right; ++entry)
            addKerningPair(character, static_cast<juce::juce_wchar>(entry->second),
                           static_cast<float>(kerning.x) / height);
    };
    if (!f.kernPairsKnown) {
        for (size_t i = 0; i < f.characters.size(); ++i)
            if (i == 0 || f.characters[i].first != f.characters[i - 1].first)
                kernWith(f.characters[i].first);
        return;
    }
    // Only the right glyphs the table pairs with this one can kern with it.
    FT_UInt previous = 0;
    const auto from = std::lower_bound(f.kernPairs.begin(), f.kernPairs.end(), std::uint32_t{glyph} << 16);
    for (auto pair = from; pair != f.kernPairs.end() && (*pair >> 16) == glyph; ++pair) {
        const FT_UInt right = *pair & 0xffffu;
        if (right != previous)
            kernWith(right);
        previous = right;
    }
}

} // namespace Tessoly::JuceTessolyLib
