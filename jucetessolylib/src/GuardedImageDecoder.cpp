/*
 * Turns the bytes of a PNG, JPEG or GIF into a JUCE image, or into a text saying why that failed.
 * LoadImageOrStandIn goes through DecodeImageFile, which reads the file, to DecodeImageData, where
 * the leading signature picks one decoder. The PNG and JPEG decoders go through the same stages:
 * read the header, check the size, allocate a pixel buffer, read the rows into it, copy it to the
 * image. Their library callbacks find the state of the running decode through a pointer the
 * library carries, so that state lives only as long as one call.
 */
#include "jucetessolylib/src/GuardedImageDecoder.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"

#include <png.h>

#include <cstdio> // jpeglib needs FILE and size_t declared first
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

// Everything between a setjmp and the longjmp back to it lives in objects the guarded functions
// reach through a pointer, constructed before and inspected after: no local of a guarded frame
// changes after its setjmp.

namespace Tessoly::JuceTessolyLib {

namespace {

constexpr const char* kGui = "gui";
constexpr std::size_t kMessageBytes = 200;

// The sides are checked before the product, and both limits apply: 16384 x 1024 is exactly the
// 16777216 pixels allowed, while 16384 x 1025 is refused although each side is within its bound.
// Zero sides are refused as well.
bool SizeIsSane(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

std::string SizeText(std::uint64_t width, std::uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels is beyond the " +
           std::to_string(kMaxImagePixels) + " pixels or " + std::to_string(kMaxImageSide) + " per side allowed";
}

// ---- PNG ----

struct PngRead {
    // One PNG decode. libpng holds a pointer to this object both for its errors and for its input,
    // so it must stay in place until png_destroy_read_struct.
    png_structp png = nullptr;
    png_infop info = nullptr;
    const png_byte* data = nullptr;
    std::size_t size = 0;
    // Never greater than size: PngReadData advances it only after checking what is left.
    std::size_t position = 0;
    char message[kMessageBytes] = "";
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    bool hasAlpha = false;
    std::vector<png_byte> pixels; // 4 bytes per pixel after the transforms
    // Pointers into pixels, one per row; resizing pixels after they are set would leave them
    // dangling.
    std::vector<png_bytep> rows;
};

void PngError(png_structp png, png_const_charp text)
{
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    // The text is copied because it may lie in a libpng stack frame that the jump discards; longer
    // texts are cut to fit.
    std::snprintf(read->message, sizeof(read->message), "%s", text ? text : "libpng error");
    png_longjmp(png, 1); // never returns into libpng
}

void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep out, png_size_t length)
{
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    // Comparing with the remaining bytes cannot wrap, as position + length could for a huge
    // length.
    if (length > read->size - read->position)
        png_error(png, "the data ends inside the image");
    std::memcpy(out, read->data + read->position, length);
    read->position += length;
}

// The header and JUCE's transforms: 8 bits, palette and gray expanded to RGB.
bool PngReadHeader(PngRead* read)
{
    // A libpng error in the calls below comes back here as a second, non-zero return of setjmp,
    // with the message already in read.
    if (setjmp(png_jmpbuf(read->png)) != 0)
        return false;
    png_set_read_fn(read->png, read, PngReadData);
    // libpng itself now rejects a side over the limit while reading the header, so such an image
    // fails as a broken header; the later SizeIsSane adds the limit on total pixels.
    png_set_user_limits(read->png, kMaxImageSide, kMaxImageSide);
    png_read_info(read->png, read->info);
    int bitDepth = 0;
    int interlace = 0;
    png_get_IHDR(read->png, read->info, &read->width, &read->height, &bitDepth, &read->colorType, &interlace, nullptr,
                 nullptr);
    if (bitDepth == 16)
        png_set_strip_16(read->png);
    if (read->colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(read->png);
    if (bitDepth < 8)
        png_set_expand(read->png);
    if (read->colorType == PNG_COLOR_TYPE_GRAY || read->colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(read->png);
    // Transparency may also come from a tRNS chunk: a palette with alpha entries, or one
    // transparent colour in a gray or RGB image. Either gives a non-zero count, so the image needs
    // an alpha channel though its colour type has none.
    png_bytep transAlpha = nullptr;
    png_color_16p transColor = nullptr;
    int transCount = 0;
    png_get_tRNS(read->png, read->info, &transAlpha, &transCount, &transColor);
    read->hasAlpha = (read->colorType & PNG_COLOR_MASK_ALPHA) != 0 || transCount != 0;
    return true;
}

bool PngReadRows(PngRead* read)
{
    // The jump target set in PngReadHeader belongs to a frame that has returned, so it has to be
    // set anew before libpng can fail here.
    if (setjmp(png_jmpbuf(read->png)) != 0)
        return false;
    if (png_get_valid(read->png, read->info, PNG_INFO_tRNS))
        png_set_expand(read->png);
    // Pixels still without alpha get an opaque fourth byte, those with alpha keep theirs. Every
    // pixel therefore takes the 4 bytes that the row stride and PngToImage count on.
    png_set_add_alpha(read->png, 0xff, PNG_FILLER_AFTER);
    png_read_image(read->png, read->rows.data());
    // Reads on to the end chunk, so a file cut off after its last pixel row still counts as
    // damaged.
    png_read_end(read->png, read->info);
    return true;
}

juce::Image PngToImage(const PngRead& read)
{
    const int width = static_cast<int>(read.width);
    const int height = static_cast<int>(read.height);
    juce::Image image(read.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, read.hasAlpha);
    image.getProperties()->set("originalImageHadAlpha", image.hasAlphaChannel());
    // The format the created image reports, not the one requested, decides which pixel type is
    // written below.
    const bool alpha = image.hasAlphaChannel();
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y) {
        const png_byte* src = read.rows[static_cast<std::size_t>(y)];
        juce::uint8* dest = pixels.getLinePointer(y);
        for (int x = 0; x < width; ++x, src += 4, dest += pixels.pixelStride) {
            if (alpha) {
                reinterpret_cast<juce::PixelARGB*>(dest)->setARGB(src[3], src[0], src[1], src[2]);
                // JUCE keeps ARGB pixels multiplied by their alpha: red 200 at alpha 128 is stored
                // as about 100.
                reinterpret_cast<juce::PixelARGB*>(dest)->premultiply();
            } else {
                reinterpret_cast<juce::PixelRGB*>(dest)->setARGB(0, src[0], src[1], src[2]);
            }
        }
    }
    return image;
}

DecodedImage DecodePng(const void* data, std::size_t size)
{
    DecodedImage result;
    PngRead read;
    read.data = static_cast<const png_byte*>(data);
    read.size = size;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, PngError, PngWarning);
    read.info = read.png ? png_create_info_struct(read.png) : nullptr;
    // Covers both create calls, since info stays null when png is null.
    if (read.info == nullptr) {
        png_destroy_read_struct(read.png ? &read.png : nullptr, nullptr, nullptr);
        result.error = "libpng could not start";
        return result;
    }
    if (!PngReadHeader(&read)) {
        result.error = std::string("broken PNG header: ") + read.message;
    } else if (!SizeIsSane(read.width, read.height)) {
        result.error = "PNG of " + SizeText(read.width, read.height);
    } else {
        // Set before the rows are read, so that an image whose rows turn out damaged still reports
        // its size.
        result.announcedWidth = static_cast<int>(read.width);
        result.announcedHeight = static_cast<int>(read.height);
        // An image of 3 x 2 has a stride of 12 and a buffer of 24 bytes, with row 1 starting at
        // byte 12. The size check above bounds the buffer to 64 MiB.
        const std::size_t stride = static_cast<std::size_t>(read.width) * 4;
        read.pixels.resize(stride * read.height);
        read.rows.resize(read.height);
        for (std::size_t y = 0; y < read.height; ++y)
            read.rows[y] = read.pixels.data() + stride * y;
        if (PngReadRows(&read))
            result.image = PngToImage(read);
        else
            result.error = std::string("damaged PNG data: ") + read.message;
    }
    png_destroy_read_struct(&read.png, &read.info, nullptr);
    return result;
}

// ---- JPEG ----

struct JpegRead {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = "";
    bool damaged = false;        // the library warned: corrupt data it would paper over
    std::vector<JSAMPLE> pixels; // 3 bytes per pixel
};

// Works only once client_data is set, which JpegReadHeader does before its first libjpeg call.
JpegRead* JpegOf(j_common_ptr common) { return reinterpret_cast<JpegRead*>(common->client_data); }

void JpegErrorExit(j_common_ptr common)
{
    JpegRead* read = JpegOf(common);
    (*common->err->format_message)(common, read->message);
    std::longjmp(read->jump, 1); // never returns into libjpeg
}

// Negative levels are warnings, the others trace output that is ignored. The first warning's text
// is kept, as later ones tend to follow from it; a fatal error still overwrites it in
// JpegErrorExit.
void JpegMessage(j_common_ptr common, int level)
{
    JpegRead* read = JpegOf(common);
    if (level < 0 && !read->damaged) {
        read->damaged = true;
        (*common->err->format_message)(common, read->message);
    }
}

void JpegSilent(j_common_ptr) {}

bool JpegReadHeader(JpegRead* read, const void* data, std::size_t size)
{
    if (setjmp(read->jump) != 0)
        return false;
    // Needed this early because an error inside the create call already reaches JpegErrorExit,
    // which finds the jump buffer through this pointer.
    read->info.client_data = read; // kept by the create call
    jpeg_create_decompress(&read->info);
    jpeg_mem_src(&read->info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&read->info, TRUE);
    read->info.out_color_space = JCS_RGB;
    // Fills output_width and output_height without starting the decompression, so DecodeJpeg can
    // refuse a size before memory is spent on its pixels.
    jpeg_calc_output_dimensions(&read->info);
    return true;
}

bool JpegReadRows(JpegRead* read)
{
    if (setjmp(read->jump) != 0)
        return false;
    jpeg_start_decompress(&read->info);
    // This return and the one in the loop leave no message of their own; DecodeJpeg then reports
    // "unreadable" unless a warning left a text.
    if (read->info.output_components != 3)
        return false;
    const std::size_t stride = static_cast<std::size_t>(read->info.output_width) * 3;
    read->pixels.resize(stride * read->info.output_height);
    // libjpeg advances output_scanline itself. A call that delivers no row must end the loop,
    // which would otherwise never progress.
    while (read->info.output_scanline < read->info.output_height) {
        JSAMPROW row = read->pixels.data() + stride * read->info.output_scanline;
        if (jpeg_read_scanlines(&read->info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&read->info);
    return true;
}

juce::Image JpegToImage(const JpegRead& read)
{
    const int width = static_cast<int>(read.info.output_width);
    const int height = static_cast<int>(read.info.output_height);
    juce::Image image(juce::Image::RGB, width, height, false);
    image.getProperties()->set("originalImageHadAlpha", false);
    const bool alpha = image.hasAlphaChannel();
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y) {
        const JSAMPLE* src = read.pixels.data() + static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(y);
        juce::uint8* dest = pixels.getLinePointer(y);
        for (int x = 0; x < width; ++x, src += 3, dest += pixels.pixelStride) {
            if (alpha)
                reinterpret_cast<juce::PixelARGB*>(dest)->setARGB(0xff, src[0], src[1], src[2]);
            else
                reinterpret_cast<juce::PixelRGB*>(dest)->setARGB(0xff, src[0], src[1], src[2]);
        }
    }
    return image;
}

DecodedImage DecodeJpeg(const void* data, std::size_t size)
{
    DecodedImage result;
    JpegRead read;
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it. The standard one is filled in first, then three of its handlers are replaced.
    read.info.err = jpeg_std_error(&read.errors);
    read.errors.error_exit = JpegErrorExit;
    read.errors.emit_message = JpegMessage;
    read.errors.output_message = JpegSilent;
    if (!JpegReadHeader(&read, data, size)) {
        result.error = std::string("broken JPEG header: ") + read.message;
    } else if (!SizeIsSane(read.info.output_width, read.info.output_height)) {
        result.error = "JPEG of " + SizeText(read.info.output_width, read.info.output_height);
    } else {
        result.announcedWidth = static_cast<int>(read.info.output_width);
        result.announcedHeight = static_cast<int>(read.info.output_height);
        // Reading every row is not enough: for data that ends early libjpeg inserts an end marker,
        // fills up the picture and merely warns, so the damaged flag decides too.
        if (!JpegReadRows(&read) || read.damaged)
            result.error = std::string("damaged JPEG data: ") + (read.message[0] ? read.message : "unreadable");
        else
            result.image = JpegToImage(read);
    }
    // Runs on every path, also after a failed create call.
    jpeg_destroy_decompress(&read.info);
    return result;
}

// ---- GIF ----

DecodedImage DecodeGif(const void* data, std::size_t size)
{
    DecodedImage result;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The header holds the width and height as little-endian 16-bit numbers at bytes 6 to 9: 0x40
    // 0x01 is 64 + 256 = 320. Shorter data skips the size check and announces no size.
    if (size >= 10) {
        const std::uint32_t width = bytes[6] | (bytes[7] << 8);
        const std::uint32_t height = bytes[8] | (bytes[9] << 8);
        if (!SizeIsSane(width, height)) {
            result.error = "GIF of " + SizeText(width, height);
            return result;
        }
        result.announcedWidth = static_cast<int>(width);
        result.announcedHeight = static_cast<int>(height);
    }
    // The stream reads the caller's bytes without copying them, so they must stay valid until
    // decodeImage returns.
    juce::MemoryInputStream in(data, size, false);
    juce::GIFImageFormat gif;
    result.image = gif.decodeImage(in);
    if (!result.image.isValid())
        result.error = "damaged GIF data";
    return result;
}

bool StartsWith(const void* data, std::size_t size, const char* signature, std::size_t length)
{
    return size >= length && std::memcmp(data, signature, length) == 0;
}

} // namespace

DecodedImage DecodeImageData(const void* data, std::size_t size)
{
    // The direct returns in this function leave damaged false, which LoadImageOrStandIn takes as
    // "no image at all".
    if (data == nullptr || size == 0)
        return {juce::Image(), "no image data", 0, 0};
    if (size > kMaxImageFileBytes)
        return {juce::Image(), std::to_string(size) + " bytes of image data is beyond the limit", 0, 0};
    DecodedImage decoded;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        decoded = DecodePng(data, size);
    else if (StartsWith(data, size, "\xFF\xD8\xFF", 3))
        decoded = DecodeJpeg(data, size);
    else if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
        decoded = DecodeGif(data, size);
    else
        return {juce::Image(), "not a PNG, JPEG or GIF image", 0, 0};
    // Reached only after a signature matched. An image refused for its size counts as damaged too,
    // with no announced size.
    decoded.damaged = !decoded.image.isValid();
    return decoded;
}

DecodedImage DecodeImageFile(const std::string& path)
{
    std::string content;
    std::string error;
    if (!ReadRegularFile(path, content, kMaxImageFileBytes, &error))
        return {juce::Image(), error, 0, 0, true};
    return DecodeImageData(content.data(), content.size());
}

juce::Image LoadImageOrStandIn(const std::string& path)
{
    DecodedImage decoded = DecodeImageFile(path);
    if (decoded.image.isValid())
        return decoded.image;
    if (!decoded.damaged) {
        CLog::GetInstance()->Error(kGui, "file is no image, nothing is shown: ", path, " : ", decoded.error);
        return {};
    }
    CLog::GetInstance()->Error(kGui, "image could not be decoded, a transparent one stands in: ", path, " : ",
                               decoded.error);
    const bool announced = decoded.announcedWidth > 0 && decoded.announcedHeight > 0;
    return juce::Image(juce::Image::ARGB, announced ? decoded.announcedWidth : 1,
                       announced ? decoded.announcedHeight : 1, true);
}

} // namespace Tessoly::JuceTessolyLib
