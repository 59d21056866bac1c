// Frames for every clip of one environment, recycled: a frame whose counts have dropped to 0 is
// handed out again, so steady rendering allocates nothing per frame. The pool keeps a few free buffers
// for that and lets go of the rest, so a moment when many frames were held (a burst of filters, a 4K
// clip) does not keep their memory for the rest of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/plugin_interface.h"

namespace frameserve {

// Where each plane of a frame of some VideoInfo lies in its buffer.
struct FrameLayout {
  int row_size = 0;  // bytes of one luma (or packed) row
  int height = 0;
  int pitch = 0;
  int pitch_uv = 0;  // 0 for interleaved formats
  int offset_u = 0;
  int offset_v = 0;
  int64_t bytes = 0;
};

// Throws frameserve::Error for a geometry no frame can have (negative, or past 2 GiB). Chroma planes of
// odd sizes are rounded up, as files and FFmpeg store them.
FrameLayout LayoutFor(const VideoInfo& vi, int align);

class FramePool {
 public:
  FramePool();
  ~FramePool();
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;

  PVideoFrame NewFrame(const VideoInfo& vi, int align);

  // A picture in memory the pool does not own (a decoder's reference-counted frame) as a frame, without
  // a copy: layout places its planes from data on. hold keeps that memory alive, and is let go once
  // the frame's counts have dropped to 0. Such a frame is never writable, since the decoder may still
  // predict later pictures from it: a filter that wants to change it makes a frame of its own.
  PVideoFrame Adopt(uint8_t* data, const FrameLayout& layout, std::shared_ptr<void> hold);

  // Buffers allocated over the pool's life: stays flat once rendering reaches a steady state.
  size_t Allocations() const { return allocations_; }
  size_t FramesInUse() const;
  // Buffers the pool holds, in use or free.
  size_t Buffers() const { return entries_.size(); }

  // Free buffers kept for the next frames; more are released.
  static constexpr size_t kSpareBuffers = 4;

 private:
  struct Entry;
  void ReleaseAdopted();

  std::vector<std::unique_ptr<Entry>> entries_;
  size_t allocations_ = 0;
};

}  // namespace frameserve
