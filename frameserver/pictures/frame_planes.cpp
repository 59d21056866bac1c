/*
 * Presents a host frame as separate byte planes for writers: planar and RGB frames are viewed in
 * place, while YUY2 rows are split into three planes in a buffer each FramePlanes owns and reuses
 * for every frame. StoredPlaneSizes gives the sizes files expect, and PaddedRow stretches a
 * smaller plane to them by repeating its last row and byte.
 */
#include "frameserver/pictures/frame_planes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "frameserver/env/errors.h"
#include "frameserver/formats/pixel_formats.h"

namespace frameserve {

std::vector<PlaneSize> StoredPlaneSizes(const VideoInfo& vi) {
  const PixelLayout& layout = PixelFormatOf(vi.pixel_type).layout;
  const int w = vi.width, h = vi.height;
  // One plane, bytes_per_pixel times the width in bytes per row, at full height.
  if (!layout.yuv) return {{layout.bytes_per_pixel * w, h}};
  const auto rounded_up = [](int size, int shift) { return (size + (1 << shift) - 1) >> shift; };
  // For 4:2:0, with both shifts 1, a 1919x1081 picture gets chroma planes of 960x541.
  const PlaneSize chroma = {rounded_up(w, layout.chroma_shift_x), rounded_up(h, layout.chroma_shift_y)};
  return {{w, h}, chroma, chroma};
}

FramePlanes::FramePlanes(const VideoInfo& vi) : vi_(vi) {
  if (!vi.HasVideo()) throw Error("the clip has no video");
  layout_ = PixelFormatOf(vi.pixel_type).layout;
  // Room for a w*h luma plane and two (w/2)*h chroma planes, which never exceed 2*w*h; sized once,
  // since vi_ does not change.
  if (Interleaved()) unpacked_.resize(static_cast<size_t>(vi.width) * vi.height * 2);
}

std::span<const PlaneView> FramePlanes::Of(const PVideoFrame& frame) {
  planes_.clear();
  if (layout_.planar) {
    // Cb is the host's U plane in YV12 and I420 alike: the formats differ only in the buffer's order.
    for (const int plane : {kPlaneY, kPlaneU, kPlaneV})
      planes_.push_back({frame->GetReadPtr(plane), frame->GetPitch(plane), frame->GetRowSize(plane),
                         frame->GetHeight(plane)});
    return planes_;
  }
  // Packed RGB is already one plane and is viewed whole.
  if (!Interleaved()) {
    planes_.push_back({frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(), frame->GetHeight()});
    return planes_;
  }
  // YUY2 row: Y0 U0 Y1 V0 | Y2 U1 Y3 V1  -- luma on even bytes, one U/V pair per two pixels
  const int w = vi_.width, h = vi_.height, cw = w / 2;
  // The unpacking reads the clip's rows whole: a smaller frame from a faulty filter would be read past.
  if (frame->GetRowSize() < 2 * w || frame->GetHeight() < h)
    throw Error("a filter gave a frame of " + std::to_string(frame->GetRowSize() / 2) + "x" +
                std::to_string(frame->GetHeight()) + " for a clip of " + std::to_string(w) + "x" + std::to_string(h));
  uint8_t* y_plane = unpacked_.data();
  uint8_t* u_plane = y_plane + static_cast<size_t>(w) * h;
  uint8_t* v_plane = u_plane + static_cast<size_t>(cw) * h;
  const uint8_t* row = frame->GetReadPtr();
  for (int y = 0; y < h; ++y, row += frame->GetPitch()) {
    for (int x = 0; x < w; ++x) y_plane[y * w + x] = row[2 * x];
    // cw is w/2 rounded down: a width of 5 gives 2 chroma columns, where StoredPlaneSizes asks for
    // 3, which PaddedRow fills by repeating the last.
    for (int x = 0; x < cw; ++x) {
      u_plane[y * cw + x] = row[4 * x + 1];
      v_plane[y * cw + x] = row[4 * x + 3];
    }
  }
  // Pitch equals width since the unpacked planes are tight; they point into unpacked_, so the next
  // call overwrites them.
  planes_ = {{y_plane, w, w, h}, {u_plane, cw, cw, h}, {v_plane, cw, cw, h}};
  return planes_;
}

const uint8_t* PaddedRow(const PlaneView& plane, int y, int width, std::vector<uint8_t>& scratch) {
  // An empty plane reads as neutral chroma so writers still get a full row.
  if (plane.width == 0 || plane.height == 0) {
    scratch.assign(static_cast<size_t>(width), 128);
    return scratch.data();
  }
  // y past the end is clamped: with a height of 540, y = 540 reads row 539.
  const uint8_t* row = plane.data + static_cast<ptrdiff_t>(std::min(y, plane.height - 1)) * plane.pitch;
  // Wide enough: the plane's own row is returned, maybe wider than asked; callers read only width
  // bytes.
  if (plane.width >= width) return row;
  scratch.resize(static_cast<size_t>(width));
  std::memcpy(scratch.data(), row, static_cast<size_t>(plane.width));
  // A row {10, 20} padded to 3 bytes becomes {10, 20, 20}.
  std::fill(scratch.begin() + plane.width, scratch.end(), row[plane.width - 1]);
  return scratch.data();
}

void CopyPadded(const PlaneView& plane, PlaneSize size, uint8_t* dst, int dst_pitch) {
  // One scratch for the whole plane, reused by PaddedRow for every padded row.
  std::vector<uint8_t> scratch;
  for (int y = 0; y < size.height; ++y, dst += dst_pitch)
    std::memcpy(dst, PaddedRow(plane, y, size.width, scratch), static_cast<size_t>(size.width));
}

}  // namespace frameserve
