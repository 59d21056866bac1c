/*
 * Helpers around FFmpeg's allocators and error codes: NewFrame and NewPacket turn a null
 * allocation into std::bad_alloc, AvErrorText asks av_strerror for a code's text, and CheckAv
 * throws that text as MediaError.
 */
#include "frameserver/av/av_handles.h"

#include <new>

#include "frameserver/env/errors.h"

namespace frameserve {

AvPtr<AVFrame> NewFrame() {
  AvPtr<AVFrame> frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  return frame;
}

AvPtr<AVPacket> NewPacket() {
  AvPtr<AVPacket> packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  return packet;
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

int CheckAv(int code, const std::string& what) {
  if (code < 0) throw MediaError(what + ": " + AvErrorText(code));
  return code;
}

}  // namespace frameserve
