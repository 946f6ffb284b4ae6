/*
 * Moves a preset between a host stream and its text archive, going through a memory buffer in both
 * directions. Writing forms the whole archive first and sends it in one call. Reading measures
 * what remains in the stream, loads it, and parses it into a temporary preset that replaces the
 * caller's only on success.
 */
#include "wrapperlib/src/Preset/StateChunk.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucetessolylib/src/Preset/PresetArchive.h"

#include <sstream>

using namespace Steinberg;

namespace Tessoly::WrapperLib {

bool WriteStateChunk(IBStream* stream, const JuceTessolyLib::PresetData& preset)
{
    if (!stream)
        return false;
    std::ostringstream text;
    JuceTessolyLib::WritePresetToStream(text, preset);
    const std::string data = text.str();
    int32 written = 0;
    // A stream may report success after taking only part of the data, so the byte count is
    // compared as well.
    if (stream->write(const_cast<char*>(data.data()), static_cast<int32>(data.size()), &written) != kResultOk ||
        written != static_cast<int32>(data.size())) {
        CLog::GetInstance()->Error("preset", "error while writing in IBstream");
        return false;
    }
    return true;
}

void ReadStateChunk(JuceTessolyLib::PresetData& preset, IBStream* stream)
{
    if (!stream)
        throw CException("no state stream", __FILE__, __LINE__);
    int64 start = 0, end = 0;
    // Seeking to the end gives the length, and seeking back restores the position the host chose.
    // With a start of 100 and an end of 1100, 1000 bytes are read.
    if (stream->tell(&start) != kResultOk || stream->seek(0, IBStream::kIBSeekEnd, &end) != kResultOk ||
        stream->seek(start, IBStream::kIBSeekSet, nullptr) != kResultOk) {
        CLog::GetInstance()->Error("preset", "error while seeking in IBstream");
        throw CException("error while seeking in IBstream", __FILE__, __LINE__);
    }
    const int64 length = end - start;
    // Refuses an empty remainder, and keeps the length within what the int32 in the read call can
    // hold, before any memory is allocated.
    if (length <= 0 || length > kMaxStateChunkSize)
        throw CException("state chunk of invalid size " + std::to_string(length), __FILE__, __LINE__);
    std::string data(static_cast<size_t>(length), '\0');
    int32 read = 0;
    if (stream->read(data.data(), static_cast<int32>(length), &read) != kResultOk || read != length) {
        CLog::GetInstance()->Error("preset", "error while reading in IBstream");
        // After a short or failed read, the bytes that did arrive are still passed to the parser,
        // and the unused part of the buffer is cut off.
        data.resize(read > 0 ? static_cast<size_t>(read) : 0);
    }
    std::istringstream in(data);
    JuceTessolyLib::PresetData read_preset;
    // Parsing into a separate object means that an exception leaves the caller's preset as it was.
    JuceTessolyLib::ReadPresetFromStream(read_preset, in);
    preset = read_preset;
}

} // namespace Tessoly::WrapperLib
