#pragma once
// Stand-in for the AAX platform (the AAX SDK is not available here): the basic types, result
// codes, property and category numbers that the bridge and the test host exchange. Written from
// what the bridge needs; it is not the SDK and no AAX host can load code built against it.
#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CPropertyValue = int32_t;
using AAX_CParamID = const char*;
using AAX_CProcPtrID = int32_t;

enum AAX_EError : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_INVALID_STRING_CONVERSION = -20002,
    AAX_ERROR_INVALID_METER_INDEX = -20003,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_OLDER_VERSION = -20005,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_UNIMPLEMENTED = -20009,
    AAX_ERROR_INVALID_ARGUMENT = -20010,
    AAX_ERROR_INVALID_FIELD_INDEX = -20014,
    AAX_ERROR_PLUGIN_EXCEPTION = -20015, // the call ended in an exception the plug-in caught
};

// Four-character codes as AAX writes them: the first character in the highest byte.
constexpr AAX_CTypeID AAX_FourCC(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(d));
}

// The field index of a member of an algorithm context: its slot number (every slot is a pointer).
#define AAX_FIELD_INDEX(Context, member) static_cast<AAX_CFieldIndex>(offsetof(Context, member) / sizeof(void*))

enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_SampleRate = 58,
};

enum AAX_EPlugInCategory : uint32_t {
    AAX_ePlugInCategory_SWGenerators = 0x800,
};

// A stem format: the channel count in the low half.
enum AAX_EStemFormat : uint32_t {
    AAX_eStemFormat_Mono = 0x00010001,
    AAX_eStemFormat_Stereo = 0x00010002,
};
constexpr int AAX_STEM_FORMAT_CHANNEL_COUNT(uint32_t format) { return static_cast<int>(format & 0xFFFF); }

enum AAX_ESampleRateMask : int32_t {
    AAX_eSampleRateMask_All = 0x7FFFFFFF,
};

enum AAX_EMIDINodeType : int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
    AAX_eMIDINodeType_Global = 2,
    AAX_eMIDINodeType_Transport = 3,
};

enum AAX_EDataInPortType : int32_t {
    AAX_eDataInPortType_Buffered = 0,
    AAX_eDataInPortType_Unbuffered = 1,
};

// Where an update of a parameter comes from.
enum AAX_EUpdateSource : int32_t {
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter = 1,
    AAX_eUpdateSource_Chunk = 2,
    AAX_eUpdateSource_Delta = 3,
};

enum AAX_EParameterType : int32_t {
    AAX_eParameterType_Continuous = 0,
    AAX_eParameterType_Discrete = 1,
};

// The procedures an effect registers with AddProcPtr.
enum AAX_EProcPtrID : AAX_CProcPtrID {
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1,
};

// The native window kinds a view container can hold. X11 is this platform's own addition.
enum AAX_EViewContainer_Type : int32_t {
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_HIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
    AAX_eViewContainer_Type_X11 = 4,
};

// A size or position in the GUI: vertical first, as AAX keeps it.
struct AAX_Point {
    float vert = 0.f;
    float horz = 0.f;
};

// One MIDI message as a MIDI node's buffer holds it.
struct AAX_CMidiPacket {
    uint32_t mTimestamp = 0; // sample offset in the block
    uint32_t mLength = 0;    // bytes of mData in use
    unsigned char mData[4] = {0, 0, 0, 0};
    bool mIsImmediate = false;
};

struct AAX_CMidiStream {
    uint32_t mBufferSize = 0; // packets in mBuffer
    AAX_CMidiPacket* mBuffer = nullptr;
};

// A saved chunk: the header the host fills, then the data. Before GetChunk the host sets
// fSize to the data bytes it allocated; the plug-in replaces it with the bytes it wrote.
// The host allocates kAAX_ChunkHeaderSize + data bytes; fData runs on past its declared size.
struct AAX_SPlugInChunk {
    int32_t fSize;
    int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    unsigned char fName[32];
    char fData[1];
};
constexpr size_t kAAX_ChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);

// The process procedure: one context pointer per instance, from begin up to end.
using AAX_CProcessProc = void (*)(void* const inInstancesBegin[], const void* inInstancesEnd);
using AAX_CInstanceInitProc = int32_t (*)(const void* inInstanceContextPtr, int32_t inAction);
using AAX_CBackgroundProc = int32_t (*)();
