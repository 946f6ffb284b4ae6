#pragma once
// Helpers shared by the plug-in core tests: a private data folder, fixture files written on
// the fly, and a listener that collects log lines.
#include "basictools/CLog.h"
#include "basictools/tests/support/LogLines.h"
#include "basictools/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// A fresh folder below the system's temporary folder, removed when the test program ends.
inline std::string MakeTempFolder(const std::string& tag)
{
    const std::string made = Tessoly::Testing::MakeProgramTempFolder("zem_wrapperlib_" + tag + "_");
    return !made.empty() ? made : std::string("/tmp");
}

// Puts the build's bundle file `source` at `target`: a library as a link (a module is some
// 100 MB, and every test program would copy it), any other file as a copy a test may change.
inline void PlaceBundleFile(const std::filesystem::path& source, const std::filesystem::path& target)
{
    if (source.extension() == ".so")
        std::filesystem::create_symlink(source, target);
    else
        std::filesystem::copy_file(source, target);
}

inline std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

// Points the data folder at a private one before the log engine or the resource search
// exist, so a developer's own "log.conf" never reaches the tests.
inline const std::string& PrivateDataFolder()
{
    static const std::string folder = [] {
        const std::string f = MakeTempFolder("data");
        setenv("TESSOLY_DATA_DIR", (f + "/").c_str(), 1);
        return f;
    }();
    return folder;
}

// Collects every log line that passes the given configuration ("category level" lines).
using LogCapture = Tessoly::Testing::LogLines;

// The text of a CException without its "(file::Line n)" tail.
inline std::string MessageOf(const std::exception& e)
{
    const std::string text = e.what();
    const size_t open = text.rfind('(');
    return open == std::string::npos ? text : text.substr(0, open);
}

} // namespace TestSupport

#include "basictools/PathTools.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"
#include "wrapperlib/tests/fakeengine/FakeEngineRecord.h"

#include <dlfcn.h>

namespace TestSupport {

// The test engine's record, reset to its defaults. The library is kept loaded by this call,
// so the record outlives every handler that loads and unloads the engine.
inline FakeEngine::Record* FakeRecord()
{
    static FakeEngine::Record* record = [] {
        const std::string path = GetParentFolder(GetModulePath()) + "/" + FakeEngine::kLibraryFileName;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return static_cast<FakeEngine::Record*>(nullptr);
        auto get = reinterpret_cast<FakeEngine::GetRecordFunc>(dlsym(handle, FakeEngine::kGetRecordName));
        return get != nullptr ? get() : nullptr;
    }();
    if (record != nullptr)
        *record = FakeEngine::Record();
    return record;
}

// A content description for the test engine: "Volume" (continuous, default 0.3), "Mode"
// (three items), "Switch" (two items), "Dup", the key outputs as internal parameters, and
// whatever the caller adds to either list.
inline std::string FakeDescription(const std::string& extraVst = "", const std::string& extraInternal = "",
                                   const std::string& libname = "FakeEngine")
{
    return R"(<rootnode version="1.0.0">
  <processor instance="fake" libname=")" +
           libname + R"(" libpath="." libpath64="."/>
  <vst>
    <param name="Volume" processor_instance="fake" processor_paramname="Volume" defaultvalnorm="0.3" paramid="0"/>
    <param name="Mode" processor_instance="fake" processor_paramname="Mode" default_item="1" paramid="1">
      <item text="A"/><item text="B"/><item text="C"/>
    </param>
    <param name="Switch" processor_instance="fake" processor_paramname="Switch" paramid="2">
      <item text="Off"/><item text="On"/>
    </param>
    <param name="Dup" processor_instance="fake" processor_paramname="Dup" paramid="3"/>
    <param name="Unbound" processor_instance="fake" paramid="4"/>)" +
           extraVst + R"(
  </vst>
  <internal>
    <param name="Zero" processor_instance="fake" paramid="0"/>
    <param name="MIDI Assign" processor_instance="fake" transmittedtoprocessor="0" paramid="1"/>
    <param name="CurrentParamIdSelectedForMidiCCAssignment" processor_instance="fake" transmittedtoprocessor="0" paramid="2"/>
    <param name="MIDI Channel" processor_instance="fake" transmittedtoprocessor="0" paramid="3"/>
    <param name="ParamIdMidiAssignmentChanged" processor_instance="fake" transmittedtoprocessor="0" paramid="4"/>
    <param name="CPU" processor_instance="fake" transmittedtoprocessor="0" defaultvalnorm="0" paramid="5"/>
    <param name="Key1" processor_instance="fake" processor_paramname="Key1" defaultvalnorm="0" paramid="6"/>
    <param name="Blob" processor_instance="fake" processor_paramname="Data" datatype="data" datasize="4" paramid="7"/>)" +
           extraInternal + R"(
  </internal>
</rootnode>
)";
}

// Fresh descriptor tables filled from the given description text.
inline bool LoadDescription(const std::string& text)
{
    Tessoly::WrapperLib::ParameterDescriptors::DestroyInstance();
    Tessoly::WrapperLib::ProcessorDescriptors::DestroyInstance();
    static int files = 0;
    const std::string path = WriteFile(MakeTempFolder("desc"), "d" + std::to_string(files++) + ".xml", text);
    Tessoly::WrapperLib::ContentLoader loader;
    return loader.Load(path) == 0;
}

// The id of a declared parameter by name.
inline uint32_t ParamId(const std::string& name)
{
    uint32_t id = 0xFFFFFFFFu;
    Tessoly::WrapperLib::ParameterDescriptors::GetInstance()->FindParamId(name, id);
    return id;
}

} // namespace TestSupport
