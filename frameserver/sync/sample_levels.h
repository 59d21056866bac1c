// How loud one sample of all channels is, in any sample type: the largest magnitude of its channels,
// full scale being 1.
#pragma once

#include <cstdint>

namespace frameserve {

// Reads one channel sample at p as a value in [-1, 1] (float samples as they are).
using ChannelLevel = double (*)(const uint8_t* p);

// The reader of a sample type, chosen once; throws Error for a type the host does not know.
ChannelLevel ChannelLevelOf(int sample_type);

}  // namespace frameserve
