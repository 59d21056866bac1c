/*
 * Registers both filters; each takes a clip first, and seconds, first and last are optional and
 * may be given by name.
 */
#include "frameserver/filters/filters.h"

#include "frameserver/filters/filter_functions.h"

namespace frameserve {

void RegisterFilters(ScriptEnvironment& env) {
  env.AddFunction("DelayAudio", "c[seconds]f", CreateDelayAudio, nullptr);
  env.AddFunction("Trim", "c[first]i[last]i", CreateTrim, nullptr);
}

}  // namespace frameserve
