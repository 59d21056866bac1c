// The WAVE header, apart so tests, the size check before writing and a live preview can use it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/plugin_interface.h"

namespace frameserve {

// Header of a file of data_bytes of the clip's audio; throws RangeError (kTooLongForWav) when RIFF cannot
// hold that much.
std::vector<uint8_t> WavHeader(const VideoInfo& vi, uint64_t data_bytes);
// Throws the same error for a file of that many samples, before anything is written.
void CheckWavSize(const VideoInfo& vi, int64_t samples);

}  // namespace frameserve
