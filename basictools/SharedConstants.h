#pragma once
// Texts the subsystems share: the data folder's files, preset folders and kinds, knob-curve
// names, the keys of the content description with its data-type and unit tables, and the
// words of the two plug-in class identifiers. Code compares them by text.
// They are constant arrays, so no static initialisation order can catch a user out.
#include <cstdint>
#include <string>

namespace Tessoly {

// ---- data folder (GetDataFolder() in PathTools.h gives the folder itself, ending with "/")
inline constexpr char kDataFolderName[] = "Tessoly";
inline constexpr char kLogConfFileName[] = "log.conf";

// ---- preset folders and preset kinds
inline constexpr char kPresetFactoryFolder[] = "Factory";
inline constexpr char kPresetUserFolder[] = "User";
inline constexpr char kPresetSingleLabel[] = "Single";
inline constexpr char kPresetMultiLabel[] = "Multi";

// ---- knob-curve names ("linear" is also the curve when a node names none)
inline constexpr char kCurveLinear[] = "linear";
inline constexpr char kCurveX[] = "X";
inline constexpr char kCurveInvX[] = "InvX";
inline constexpr char kCurveExp[] = "Exp";
inline constexpr char kCurveBipolarExp[] = "BipolarExp";
inline constexpr char kCurveBipolarX[] = "BipolarX";
inline constexpr char kCurveBipolarInvX[] = "BipolarInvX";

// ---- content description: node names
inline constexpr char kNodeVst[] = "vst";
inline constexpr char kNodeInternal[] = "internal";
inline constexpr char kNodeParam[] = "param";
inline constexpr char kNodeBlock[] = "block";
inline constexpr char kNodeItem[] = "item";
inline constexpr char kNodeItemList[] = "item_list";
inline constexpr char kNodeProcessor[] = "processor";

// ---- content description: attributes of a "param" node, by their fixed index
inline constexpr int kNbParamAttributes = 29;
inline constexpr const char* kParamAttributeNames[kNbParamAttributes] = {"paramid",
                                                                         "name",
                                                                         "processor_instance",
                                                                         "processor_paramname",
                                                                         "unit",
                                                                         "resetable",
                                                                         "resetvalnorm",
                                                                         "defaultvalnorm",
                                                                         "default_item",
                                                                         "midiassignable",
                                                                         "ignoreonload",
                                                                         "resetonload",
                                                                         "notsetmodified",
                                                                         "sendatendloading",
                                                                         "singleid",
                                                                         "datasize",
                                                                         "datatype",
                                                                         "datadefault",
                                                                         "vstunitid",
                                                                         "bypass",
                                                                         "automatable",
                                                                         "midicc",
                                                                         "mapping",
                                                                         "mapping-min",
                                                                         "mapping-max",
                                                                         "savedinstate",
                                                                         "savedinpreset",
                                                                         "savedinpreffile",
                                                                         "transmittedtoprocessor"};

// ---- data types: number -> name; a name not in the table gives kDataTypeUnknown
inline constexpr int kNbDataTypes = 2;
inline constexpr const char* kDataTypeNames[kNbDataTypes] = {"data", "float"};
inline constexpr int kDataTypeUnknown = 2;

inline int DataTypeFromName(const std::string& name)
{
    for (int i = 0; i < kNbDataTypes; ++i)
        if (name == kDataTypeNames[i])
            return i;
    return kDataTypeUnknown;
}

// ---- units: name -> number, in this order
inline constexpr int kNbUnits = 8;
inline constexpr const char* kUnitNames[kNbUnits] = {"Hz", "%", "ms", "dB", "semitones", "cents", "octaves", "noUnit"};
// The number of "noUnit": a value shown without a unit.
inline constexpr int kUnitNone = 7;

// True and the unit's number when `name` is in the table (case-sensitive).
inline bool UnitFromName(const std::string& name, int& unit)
{
    for (int i = 0; i < kNbUnits; ++i)
        if (name == kUnitNames[i]) {
            unit = i;
            return true;
        }
    return false;
}

// ---- plug-in class identifiers: the four 32-bit words of each FUID, in constructor order
inline constexpr uint32_t kProcessorClassWords[4] = {0x54657373u /*Tess*/, 0x59424F53u /*YBOS*/, 0x5A656D41u /*ZemA*/,
                                                     0x50726F63u /*Proc*/};
inline constexpr uint32_t kControllerClassWords[4] = {0x54657373u /*Tess*/, 0x59424F53u /*YBOS*/, 0x5A656D41u /*ZemA*/,
                                                      0x4374726Cu /*Ctrl*/};

} // namespace Tessoly
