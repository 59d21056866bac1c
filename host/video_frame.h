// Frames and their buffers.
//
// A frame is a view (offsets, pitch, size) onto a buffer; both carry a reference count. The host owns
// and recycles them: a count of 0 means free for reuse, nothing is deleted when it reaches 0.
#pragma once

#include <cstdint>

#include "host/ref_handle.h"

class VideoFrameBuffer {
 public:
  VideoFrameBuffer(uint8_t* data, int size) : data_(data), size_(size) {}

  uint8_t* Data() const { return data_; }
  int Size() const { return size_; }
  int RefCount() const { return refcount_; }

 private:
  friend class VideoFrame;
  uint8_t* data_;
  int size_;
  int refcount_ = 0;
};

enum Plane : int { kPlaneY = 0, kPlaneU = 1, kPlaneV = 2 };

class VideoFrame {
 public:
  // Interleaved frames leave pitch_uv 0: they have no chroma planes.
  VideoFrame(VideoFrameBuffer* buffer, int offset, int pitch, int row_size, int height,
             int offset_u = 0, int offset_v = 0, int pitch_uv = 0)
      : buffer_(buffer), offset_(offset), pitch_(pitch), row_size_(row_size), height_(height),
        offset_u_(offset_u), offset_v_(offset_v), pitch_uv_(pitch_uv) {}

  int GetPitch(int plane = kPlaneY) const { return plane == kPlaneY ? pitch_ : pitch_uv_; }
  // Chroma planes are halved, an odd size rounded up: the last column and row of a picture of odd size
  // have chroma of their own, as files store it.
  int GetRowSize(int plane = kPlaneY) const {
    if (plane == kPlaneY) return row_size_;
    return pitch_uv_ ? (row_size_ + 1) / 2 : 0;
  }
  int GetHeight(int plane = kPlaneY) const {
    if (plane == kPlaneY) return height_;
    return pitch_uv_ ? (height_ + 1) / 2 : 0;
  }
  const uint8_t* GetReadPtr(int plane = kPlaneY) const { return buffer_->Data() + Offset(plane); }
  // Null unless nobody else holds this frame or its buffer.
  uint8_t* GetWritePtr(int plane = kPlaneY) const {
    return IsWritable() ? buffer_->Data() + Offset(plane) : nullptr;
  }
  bool IsWritable() const { return refcount_ == 1 && buffer_->refcount_ == 1; }

  int RefCount() const { return refcount_; }
  VideoFrameBuffer* Buffer() const { return buffer_; }

 private:
  friend class RefHandle<VideoFrame>;

  int Offset(int plane) const {
    return plane == kPlaneU ? offset_u_ : plane == kPlaneV ? offset_v_ : offset_;
  }
  void AddRef() {
    if (refcount_++ == 0) ++buffer_->refcount_;
  }
  void Release() {
    if (refcount_ == 1) --buffer_->refcount_;
    --refcount_;
  }

  VideoFrameBuffer* buffer_;
  int offset_, pitch_, row_size_, height_;
  int offset_u_, offset_v_, pitch_uv_;
  int refcount_ = 0;
};

using PVideoFrame = RefHandle<VideoFrame>;
