// The sinks behind Render, one per output format. Render has checked the clip and the ranges; a sink
// fills the OutputFile and leaves committing it to Render.
#pragma once

#include <memory>
#include <string>

#include "frameserver/env/clip_properties.h"
#include "frameserver/writers/output_file.h"
#include "frameserver/writers/render_loop.h"
#include "host/plugin_interface.h"

namespace frameserve {

// properties: the field order and colours the picture is tagged with, and read by (PNG).
std::unique_ptr<Sink> NewY4mSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out);
// samples: how many the file will hold, for its header.
std::unique_ptr<Sink> NewWavSink(const VideoInfo& vi, OutputFile& out, int64_t samples);
std::unique_ptr<Sink> NewPngSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out);
// Video when the clip has it, audio when it has it, both timed from the first frame and sample given.
// Empty codec names choose the lossless defaults.
std::unique_ptr<Sink> NewMkvSink(const VideoInfo& vi, const ClipProperties& properties, OutputFile& out,
                                 const RenderOptions& options);

}  // namespace frameserve
