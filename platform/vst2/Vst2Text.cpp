/*
 * Converts text between the UTF-16 of VST3 structures, UTF-8 in std::string and a host's bounded
 * char fields, and folds a dotted version into one integer. The functions share no state and need
 * no order of calls. Text that ends in the middle of a character yields U+FFFD instead of an
 * error. The two that write into a caller's field leave it alone when it is null or has no
 * capacity.
 */
#include "platform/vst2/Vst2Text.h"

#include <cstring>
#include <vector>

namespace Tessoly::Vst2 {

namespace {
// The ranges decide between one and four bytes: U+00E9 takes the second branch and gives C3 A9.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

std::string Utf16ToUtf8(const Steinberg::char16* text, std::size_t maxUnits)
{
    std::string out;
    if (!text)
        return out;
    for (std::size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
        const char32_t unit = static_cast<char16_t>(text[i]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < maxUnits) {
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Only the lone half is replaced; the unit after it is read again on its own.
        AppendUtf8(out, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
    }
    return out;
}

void CopyToHostBuffer(char* destination, std::size_t capacity, const std::string& text)
{
    if (!destination || capacity == 0)
        return;
    // One byte stays free for the zero. With capacity 3, "a" followed by C3 A9 first gives n = 2;
    // text[2] is a continuation byte, so n drops to 1 and only "a" is written.
    std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    // Back off over continuation bytes so the cut falls between two characters.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

void Utf8ToUtf16(const std::string& text, Steinberg::char16* destination, std::size_t capacity)
{
    if (!destination || capacity == 0)
        return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size() && out + 1 < capacity;) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Kept when no branch below matches, as for a stray continuation byte or a sequence cut
        // off by the end; one byte is then skipped.
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
            cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size()) {
            cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) | (text[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            // A pair needs two units besides the terminator, so it is dropped whole rather than
            // halved.
            if (out + 2 >= capacity)
                break;
            cp -= 0x10000;
            destination[out++] = static_cast<Steinberg::char16>(0xD800 + (cp >> 10));
            destination[out++] = static_cast<Steinberg::char16>(0xDC00 + (cp & 0x3FF));
        } else {
            destination[out++] = static_cast<Steinberg::char16>(cp);
        }
    }
    destination[out] = 0;
}

std::int32_t PackVersion(const std::string& text)
{
    std::vector<std::uint32_t> parts;
    std::uint32_t current = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            current = current * 10 + static_cast<std::uint32_t>(c - '0');
            // Checked at each digit, so current is at most 2559 here and a long run of digits
            // cannot overflow.
            if (current > 255)
                return 0;
            digits = true;
        } else if (c == '.' && digits) {
            parts.push_back(current);
            current = 0;
            digits = false;
        } else {
            return 0;
        }
    }
    // Catches empty text and a trailing dot, as in "1.2.".
    if (!digits)
        return 0;
    parts.push_back(current);
    if (parts.size() > 4)
        return 0;
    // Short versions are filled up on the right: "1.2" becomes 1, 2, 0 and packs to 0x010200.
    while (parts.size() < 3)
        parts.push_back(0);
    std::uint32_t packed = 0;
    for (std::uint32_t part : parts)
        packed = (packed << 8) | part;
    return static_cast<std::int32_t>(packed);
}

} // namespace Tessoly::Vst2
