// Finds the onsets of tone bursts in a stream of audio, to the sample, as the samples come.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "frameserver/sync/sample_levels.h"
#include "host/video_info.h"

namespace frameserve {

// A burst begins where the sound rises to four times the loudest of the 100 ms before it, the last
// 20 ms of them left out (and to -40 dBFS at least); its onset is the first sample of those 20 ms
// and the next 30 ms that reaches half the burst's peak over them. The 20 ms left out hold the rise,
// which may take many samples, and the little sound codecs smear ahead of a burst: that smear may
// open the gate early, but stays below half the peak. The quiet asked for before each burst means
// none is found in the first 100 ms, and a burst inside a loud sound is none.
class BeepFinder {
 public:
  // Samples of vi's type and channels, the first of them being sample first of the clip.
  BeepFinder(const VideoInfo& vi, int64_t first);

  // The next count samples, interleaved.
  void Add(const uint8_t* samples, int64_t count);
  // After the last samples: a burst cut off by the end is judged on what there was of it.
  void Finish();

  // The onsets found, as sample numbers of the clip, in order.
  const std::vector<int64_t>& Onsets() const { return onsets_; }

 private:
  void Take(double level);
  void Close();

  ChannelLevel channel_level_;
  int channels_;
  int width_;                 // bytes of one channel sample
  int64_t quiet_span_;        // samples of the look back
  int64_t rise_span_;         // samples at its end left out
  int64_t peak_span_;         // samples a burst's peak is looked for in
  int64_t first_onset_;       // no onset before it: its look back would begin before the first sample
  int64_t position_;          // of the next sample
  struct Level {
    int64_t position;
    double level;
  };
  std::deque<double> rising_;  // the levels of the rise span, oldest first
  std::deque<Level> loudest_;  // the look back's running maximum: levels falling, the first the loudest
  bool in_burst_ = false;
  int64_t gate_ = 0;           // where the burst was noticed
  int64_t burst_start_ = 0;    // where burst_ starts: the rise span before the gate
  std::vector<double> burst_;  // the levels from there to the end of the peak span
  std::vector<int64_t> onsets_;
};

}  // namespace frameserve
