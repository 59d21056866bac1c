// The frameserver's own source functions.
#pragma once

#include "frameserver/env/script_environment.h"
#include "frameserver/sources/media_settings.h"

namespace frameserve {

// Registers MediaSource, TestSource and AudioDub with env. MediaSource reads settings, which must outlive
// env's functions; without them it keeps no index cache and the default of decoded pictures.
void RegisterSources(ScriptEnvironment& env, const MediaSettings& settings);
void RegisterSources(ScriptEnvironment& env);

}  // namespace frameserve
