// The factories of the frameserver's own filters, registered by filters.cpp.
#pragma once

#include "host/plugin_interface.h"

namespace frameserve {

AVSValue CreateDelayAudio(AVSValue args, void* user_data, IScriptEnvironment* env);
AVSValue CreateTrim(AVSValue args, void* user_data, IScriptEnvironment* env);

}  // namespace frameserve
