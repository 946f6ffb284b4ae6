// A tiny shared library whose only job is to ask for its own module path.
#include "basictools/PathTools.h"

#include <string>

extern "C" __attribute__((visibility("default"))) const char* ZemTestModulePath()
{
    static const std::string path = GetModulePath();
    return path.c_str();
}
