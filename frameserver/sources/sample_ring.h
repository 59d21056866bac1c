// The last samples decoded, kept for the next window: a ring in which stream sample s always lies at s
// modulo the ring's length, so that keeping more drops the oldest without moving anything. It holds one
// run of consecutive samples.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace frameserve {

class SampleRing {
 public:
  SampleRing(int64_t samples, int64_t sample_bytes)
      : bytes_(new uint8_t[static_cast<size_t>(samples * sample_bytes)]), length_(samples), sample_bytes_(sample_bytes) {}

  int64_t End() const { return end_; }
  bool Holds(int64_t sample) const { return sample >= first_ && sample < end_; }
  void Clear() { first_ = end_ = 0; }

  // Samples [first, first + count), which it holds, into out.
  void CopyOut(int64_t first, int64_t count, uint8_t* out) const {
    Runs(first, count, [&](uint8_t* at, int64_t offset, int64_t n) {
      std::copy_n(at, n * sample_bytes_, out + offset * sample_bytes_);
    });
  }

  // Keeps count samples more from stream sample `at` on, written by fill(where, offset, n) for samples
  // [offset, offset + n) of them, in one or two runs. A gap before `at` starts the ring anew.
  template <typename Fill>
  void Append(int64_t at, int64_t count, Fill&& fill) {
    if (count <= 0) return;
    if (at != end_) first_ = end_ = at;
    // Of more than the ring holds, only the last samples are kept.
    const int64_t skipped = std::max<int64_t>(count - length_, 0);
    Runs(at + skipped, count - skipped,
         [&](uint8_t* where, int64_t offset, int64_t run) { fill(where, skipped + offset, run); });
    end_ = at + count;
    first_ = std::max(first_, end_ - length_);
  }

 private:
  // Calls run(where, offset, n) for the ring's one or two pieces of samples [first, first + count).
  template <typename Run>
  void Runs(int64_t first, int64_t count, Run&& run) const {
    const int64_t start = first % length_;
    const int64_t n = std::min(count, length_ - start);
    run(bytes_.get() + start * sample_bytes_, 0, n);
    if (n < count) run(bytes_.get(), n, count - n);
  }

  std::unique_ptr<uint8_t[]> bytes_;  // not initialised: every sample is written before it is read
  int64_t length_;
  int64_t sample_bytes_;
  int64_t first_ = 0;  // stream samples held: [first_, end_)
  int64_t end_ = 0;
};

}  // namespace frameserve
