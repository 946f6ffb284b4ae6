/*
 * Writes a preset as a Boost text archive and reads one back, checking the whole layout before
 * anything is built. ReadPresetFromStream takes the remaining bytes into a string, lets
 * LayoutChecker walk them, and only then hands the same string to Boost, so Boost meets no count
 * or length that the walk refused. The walk follows the field order of PresetData::serialize and
 * PresetDataId::serialize by hand, so a field added, removed or moved there needs the same change
 * in LayoutChecker, or newly written presets can no longer be read.
 */
#include "jucetessolylib/src/Preset/PresetArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <cmath>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace Tessoly::JuceTessolyLib {

namespace {

using boost::archive::archive_exception;

// Walks an archive text along the preset layout without building anything. Every count and
// length is checked against the bytes that are left.
class LayoutChecker {
public:
    explicit LayoutChecker(const std::string& text) : mText(text) {}

    bool Check()
    {
        unsigned long long len = 0;
        if (!Number(len) || len != 22 || !Text(len, "serialization::archive"))
            return false;
        unsigned long long version = 0;
        if (!Number(version) || version < 4 || version > boost::archive::BOOST_ARCHIVE_VERSION())
            return false;
        // Order as written: class info of the preset, three extra bytes, kind and flag, then class
        // info and fields of the id, the singles and both maps. Bytes after that are not looked
        // at, so the final line feed passes.
        return ClassInfo() && Bytes(3) && Integer() && Bool() && ClassInfo() && Id() && Singles() && HostValues() &&
               InternalValues();
    }

private:
    void SkipSpace()
    {
        while (mPos < mText.size() && std::isspace(static_cast<unsigned char>(mText[mPos])))
            ++mPos;
    }
    size_t Left() const { return mText.size() - mPos; }

    bool Number(unsigned long long& out)
    {
        SkipSpace();
        size_t start = mPos;
        out = 0;
        while (mPos < mText.size() && mText[mPos] >= '0' && mText[mPos] <= '9') {
            // Nineteen digits fit in 64 bits (at most 9999999999999999999); a twentieth is refused
            // before the multiplication could wrap.
            if (mPos - start > 18)
                return false;
            out = out * 10 + static_cast<unsigned>(mText[mPos] - '0');
            ++mPos;
        }
        return mPos > start;
    }
    bool Integer()
    {
        SkipSpace();
        if (mPos < mText.size() && mText[mPos] == '-')
            ++mPos;
        unsigned long long v = 0;
        return Number(v) && v <= 0x7FFFFFFFull;
    }
    bool Bool()
    {
        unsigned long long v = 0;
        return Number(v) && v <= 1;
    }
    bool Bytes(int n)
    {
        for (int i = 0; i < n; ++i) {
            unsigned long long v = 0;
            if (!Number(v) || v > 255)
                return false;
        }
        return true;
    }
    // Our classes are never tracked (no pointer to them is ever written). A tracked class would
    // make the reader take an object id before each object, so every later field would be read
    // one place off from what this check saw: a length it never checked could size a string.
    bool ClassInfo()
    {
        unsigned long long tracking = 0, version = 0;
        return Number(tracking) && tracking == 0 && Number(version);
    }
    // One text: its length, one separator byte, the bytes.
    bool Text(unsigned long long len, const char* expect = nullptr)
    {
        // The first test keeps Left() at 1 or more, so the subtraction cannot wrap. With 6 bytes
        // left, a length of 5 passes (separator plus 5) and 6 is refused.
        if (mPos >= mText.size() || len > Left() - 1)
            return false;
        ++mPos;
        if (expect && mText.compare(mPos, len, expect) != 0)
            return false;
        mPos += len;
        return true;
    }
    bool AnyText()
    {
        unsigned long long len = 0;
        return Number(len) && Text(len);
    }
    bool Float()
    {
        SkipSpace();
        size_t start = mPos;
        while (mPos < mText.size() && !std::isspace(static_cast<unsigned char>(mText[mPos])))
            ++mPos;
        if (mPos == start || mPos - start > 40)
            return false;
        std::istringstream in(mText.substr(start, mPos - start));
        in.imbue(std::locale::classic());
        float f = 0;
        in >> f;
        // The whole token must be one number: "1.5" passes, "1.5x" leaves an x behind and "nan"
        // does not parse.
        return !in.fail() && in.peek() == std::char_traits<char>::eof();
    }
    bool Id() { return AnyText() && AnyText() && AnyText() && Bool(); }
    // count and element version; each element takes at least minBytes of input.
    bool Count(unsigned long long& count, size_t minBytes)
    {
        unsigned long long itemVersion = 0;
        // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 80
        // bytes left and 8 per element, 10 passes and 11 is refused.
        return Number(count) && Number(itemVersion) && count <= Left() / minBytes;
    }
    bool Singles()
    {
        unsigned long long count = 0;
        // Eight bytes is the shortest id, " 0 0 0 0": three empty texts and a flag. The elements
        // carry no class info, since Boost writes it once per class and the preset's own id came
        // first.
        if (!ClassInfo() || !Count(count, 8))
            return false;
        for (unsigned long long i = 0; i < count; ++i)
            if (!Id())
                return false;
        return true;
    }
    bool Pairs(bool textValues, bool& pairInfoSeen)
    {
        unsigned long long count = 0;
        if (!ClassInfo() || !Count(count, 4))
            return false;
        // Boost writes a pair type's class info only before its first element, so an empty map has
        // none.
        if (count > 0 && !pairInfoSeen) {
            if (!ClassInfo())
                return false;
            pairInfoSeen = true;
        }
        for (unsigned long long i = 0; i < count; ++i)
            if (!AnyText() || !(textValues ? AnyText() : Float()))
                return false;
        return true;
    }
    bool HostValues() { return Pairs(false, mFloatPairSeen); }
    bool InternalValues() { return Pairs(true, mTextPairSeen); }

    const std::string& mText;
    size_t mPos = 0;
    bool mFloatPairSeen = false;
    bool mTextPairSeen = false;
};

} // namespace

bool IsReadablePresetArchive(const std::string& text) { return LayoutChecker(text).Check(); }

std::ostream& WritePresetToStream(std::ostream& os, const PresetData& preset)
{
    bool finite = true;
    for (const auto& kv : preset.mHostValues)
        finite = finite && std::isfinite(kv.second);
    {
        // The inner scope matters: the archive's destructor writes the final line feed, so the
        // stream is tested only after it.
        boost::archive::text_oarchive archive(os, 0);
        if (finite) {
            archive << preset;
        } else {
            PresetData copy = preset;
            for (auto& kv : copy.mHostValues)
                if (!std::isfinite(kv.second))
                    kv.second = 0.f;
            const PresetData& sanitized = copy;
            archive << sanitized;
        }
    }
    if (!os)
        throw archive_exception(archive_exception::output_stream_error);
    return os;
}

PresetData& ReadPresetFromStream(PresetData& target, std::istream& is)
{
    std::streambuf* buffer = is.rdbuf();
    if (!buffer)
        throw archive_exception(archive_exception::input_stream_error);
    // Reads to the end of the buffer, so nothing behind the archive is left for a later read.
    std::string text((std::istreambuf_iterator<char>(buffer)), std::istreambuf_iterator<char>());
    if (!IsReadablePresetArchive(text))
        throw archive_exception(archive_exception::input_stream_error);
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in, 0);
    archive >> target;
    return target;
}

} // namespace Tessoly::JuceTessolyLib
