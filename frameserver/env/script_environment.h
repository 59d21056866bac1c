// The host's side of the plug-in interface: the function registry, script errors, frames and row copies.
#pragma once

#include <sys/types.h>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "frameserver/env/clip_properties.h"
#include "frameserver/env/function_table.h"
#include "frameserver/env/script_value.h"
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
  // Calls a script function by name as a script would; throws ScriptError for an unknown function,
  // arguments that do not fit its parameters, or a chain of filters deeper than kMaxChainDepth. A clip
  // it returns takes the properties its function set (SetResultProperties), or else those of its
  // first clip argument: a filter, a plug-in's too, knows nothing of them.
  ScriptValue Invoke(std::string_view name, std::span<const Argument> args);

  // For a host function, during its call: the properties of a clip among its arguments (the defaults
  // for any other clip), and those of the clip it returns.
  ClipProperties ArgumentProperties(const PClip& clip) const;
  void SetResultProperties(const PClip& result, const ClipProperties& properties);

  // The files a script reads, recorded by whatever opens them (the tool its script, a source its
  // media), so that no output replaces one. A path that cannot be examined is not recorded: nothing
  // could be read from it either.
  void NoteInput(const std::filesystem::path& path);
  // The name the file at path was recorded under when it is an input (the same device and inode,
  // whatever the name or link it is reached by).
  std::optional<std::string> InputAt(const std::filesystem::path& path) const;
  // For a script run afresh in the same environment.
  void ForgetInputs() { inputs_.clear(); }

  FramePool& Frames() { return frames_; }

 private:
  struct Call;

  FramePool frames_;
  FunctionTable functions_;
  std::deque<std::string> strings_;  // a deque never moves its elements, so saved texts stay put
  Call* call_ = nullptr;             // the function being called, while it is
  std::map<std::pair<dev_t, ino_t>, std::string> inputs_;
};


// Clips a filter may be built on, one on another. A frame or a piece of sound is asked down the whole
// chain, one call inside the other, so a deeper chain is refused as it is made rather than overflow the
// stack when it is read. Far more than any script needs, and well within a thread's stack of 8 MiB.
inline constexpr int kMaxChainDepth = 10000;

}  // namespace frameserve
