// The host's side of the plug-in interface: the function registry, script errors, frames and row copies.
#pragma once

#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "frameserver/env/clip_properties.h"
#include "frameserver/env/function_table.h"
#include "frameserver/frames/frame_pool.h"
#include "host/plugin_interface.h"

namespace frameserve {

class ScriptEnvironment final : public IScriptEnvironment {
 public:
  ScriptEnvironment() = default;
  ScriptEnvironment(const ScriptEnvironment&) = delete;
  ScriptEnvironment& operator=(const ScriptEnvironment&) = delete;

  void AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) override;
  [[noreturn]] void ThrowError(const char* format, ...) override;
  PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 16) override;
  void BitBlt(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int row_size, int height) override;
  const char* SaveString(const char* text) override;

  const FunctionTable& Functions() const { return functions_; }
  // Calls a script function by name as a script would; throws ScriptError for an unknown function or
  // arguments that do not fit its parameters. A clip it returns without properties of its own takes
  // those of its first clip argument.
  AVSValue Invoke(std::string_view name, std::span<const Argument> args);

  // The properties of a clip as its source set them; defaults for a clip nobody described.
  void SetProperties(const PClip& clip, const ClipProperties& properties);
  ClipProperties PropertiesOf(const PClip& clip) const;

  FramePool& Frames() { return frames_; }

 private:
  FramePool frames_;
  FunctionTable functions_;
  std::deque<std::string> strings_;  // a deque never moves its elements, so saved texts stay put
  // By clip, which the entry keeps alive: an address is never reused for another clip while it is here.
  // Declared last so clips go before the frame pool they may hold frames of.
  std::map<const IClip*, std::pair<PClip, ClipProperties>> properties_;
};

}  // namespace frameserve
