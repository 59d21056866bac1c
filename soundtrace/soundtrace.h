// SoundTrace: draws the waveform of the audio around each frame into a panel over the picture or in a
// strip added below it.
#pragma once

#include <cstdint>
#include <memory>

#include "host/function_row.h"
#include "host/plugin_interface.h"

struct LumaPanel;

// What one plot draws: the window's interleaved audio and the channels to show of it.
struct PlotArgs {
  const uint8_t* window;
  int32_t samples;     // positions in the window, each holding channel_count channel samples
  int channel_bytes;   // bytes of one channel sample
  int channel_count;   // channels interleaved in the window
  int first_channel;   // the first channel drawn
  int channels_drawn;  // 1, or all of them
};

extern const FunctionRow kSoundTraceRow;

class SoundTrace : public GenericVideoFilter {
 public:
  // top -1 selects the strip below the picture; every out-of-range argument is clamped, none is an error.
  SoundTrace(PClip child, int frames, int top, int height, bool fill, int channel, IScriptEnvironment* env);
  ~SoundTrace() override;

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override;

 private:
  // Plots the dots of one window, for one sample type.
  using PlotFunction = void (*)(const LumaPanel& panel, const PlotArgs& args);
  static PlotFunction PlotFor(int sample_type);  // null for an unknown type

  void FetchWindow(int n, IScriptEnvironment* env);
  void PlotWaveform(const LumaPanel& panel) const;

  int32_t frames;         // frames on each side of the current one, 0 to 10
  int32_t top;            // first panel row in the output frame
  int32_t panel_height;
  int32_t window_frames;  // 2 x frames + 1
  bool fill;              // paint the panel's background; always in strip mode
  int32_t channel;        // the channel drawn, or -1 for all of them
  std::unique_ptr<uint8_t[]> window_buffer;  // the window's interleaved audio, refilled every frame
  int32_t window_samples;
  int32_t channel_count;
  PlotFunction plot;  // chosen once, by sample type
  bool strip;         // the panel is a strip added below the picture (top -1)
};
