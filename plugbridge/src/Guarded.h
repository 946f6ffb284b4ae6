#pragma once
// Runs the body of a call the host makes and keeps every exception inside the bridge: it is
// logged and the call fails.
#include "basictools/CLog.h"
#include "platform/aax/AAX.h"

#include <exception>

namespace Tessoly::Plugbridge {

template <class Body>
AAX_Result Guarded(const char* where, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception& e) {
        try {
            CLog::GetInstance()->Error("internal", where, " failed: ", e.what());
        } catch (...) {}
    } catch (...) {
        try {
            CLog::GetInstance()->Error("internal", where, " failed: unknown exception");
        } catch (...) {}
    }
    return AAX_ERROR_PLUGIN_EXCEPTION;
}

} // namespace Tessoly::Plugbridge
