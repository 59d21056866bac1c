#include "frameserver/sources/media_input.h"

#include "frameserver/env/errors.h"

namespace frameserve {

AvPtr<AVFormatContext> OpenMediaInput(const std::string& path) {
  AVFormatContext* opened = nullptr;
  CheckAv(avformat_open_input(&opened, path.c_str(), nullptr, nullptr), "MediaSource: cannot open '" + path + "'");
  AvPtr<AVFormatContext> input(opened);
  // Codec parameters and start times are settled only once a few packets of each stream have been read;
  // the packets read for that are kept and read again from the start.
  CheckAv(avformat_find_stream_info(input.get(), nullptr), "MediaSource: cannot read the streams of '" + path + "'");
  return input;
}

}  // namespace frameserve
