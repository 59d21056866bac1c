/*
 * Allocates FFmpeg packets and frames into owning handles, throwing std::bad_alloc when allocation
 * fails, and turns FFmpeg error codes into FFmpeg's own text.
 */
#include "frameserver/sources/av_handles.h"

#include <new>

extern "C" {
#include <libavutil/error.h>
}

namespace frameserve {

AvOwned<AVPacket> NewPacket() {
  AvOwned<AVPacket> packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  return packet;
}

AvOwned<AVFrame> NewFrame() {
  AvOwned<AVFrame> frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  return frame;
}

std::string AvReason(int code) {
  // Zeroed first, so the text stays a terminated string even where av_strerror leaves the buffer
  // untouched.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace frameserve
