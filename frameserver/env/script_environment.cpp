/*
 * Implements the host's side of the plug-in interface and runs script function calls. Invoke finds
 * a function, binds its arguments, checks the chain depth and calls apply with plain values while
 * call_ points at a Call record. During that call ArgumentProperties reads the record and
 * SetResultProperties writes it; afterwards the returned clip gets its properties and depth. Saved
 * strings live in a deque, and inputs are keyed by device and inode so that a file reached by
 * another path still matches.
 */
#include "frameserver/env/script_environment.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/env/text.h"

namespace frameserve {

void ScriptEnvironment::AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) {
  functions_.Add(name, params, apply, user_data);
}

void ScriptEnvironment::ThrowError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // vsnprintf consumes its va_list, so a copy is kept for the second pass that fills the string.
  va_copy(again, args);
  // With a null buffer this only measures; a negative result, a format error, leaves the message
  // empty.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // size() + 1 lets vsnprintf put its terminator in the slot std::string keeps after its last
  // character.
  if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, again);
  va_end(again);
  throw ScriptError(message);
}

PVideoFrame ScriptEnvironment::NewVideoFrame(const VideoInfo& vi, int align) { return frames_.NewFrame(vi, align); }

void ScriptEnvironment::BitBlt(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int row_size,
                               int height) {
  if (row_size <= 0 || height <= 0) return;
  // When both pitches equal the row size the rows are contiguous, so one copy covers all of them.
  if (dst_pitch == row_size && src_pitch == row_size) {
    std::memcpy(dst, src, static_cast<size_t>(row_size) * static_cast<size_t>(height));
    return;
  }
  for (int y = 0; y < height; ++y, dst += dst_pitch, src += src_pitch)
    std::memcpy(dst, src, static_cast<size_t>(row_size));
}

const char* ScriptEnvironment::SaveString(const char* text) { return strings_.emplace_back(text).c_str(); }

// What a host function sees of its call and tells of its result.
struct ScriptEnvironment::Call {
  std::span<const ScriptValue> arguments;
  // Compared by address only, to tell whether the clip described is the one returned.
  const IClip* result = nullptr;  // the clip SetResultProperties described
  ClipProperties result_properties;
};

namespace {

constexpr int kSoundTraceDefaultFrames = 2;
constexpr int kSoundTraceMaxFrames = 10;

// The plug-in's SoundTrace draws `frames` frames of sound on each side, clamped as it clamps them; the
// preview reads the window from its clip, through every filter after it.
void NoteSoundWindow(const Function& function, std::span<const ScriptValue> bound, ClipProperties& properties) {
  if (!SameName(function.name, "SoundTrace")) return;
  int frames = kSoundTraceDefaultFrames;
  for (size_t i = 0; i < function.params.size(); ++i)
    if (SameName(function.params[i].name, "frames") && bound[i].plain.IsInt()) frames = bound[i].plain.AsInt(0);
  properties.sound_window = std::clamp(frames, 0, kSoundTraceMaxFrames);
}

}  // namespace

ScriptValue ScriptEnvironment::Invoke(std::string_view name, std::span<const Argument> args) {
  const Function* function = functions_.Find(name);
  if (!function) throw ScriptError("there is no function named '" + std::string(name) + "'");
  const std::vector<ScriptValue> bound = BindArguments(*function, args);
  // The first clip argument in parameter order gives its properties to a result nobody described.
  const auto first_clip = std::find_if(bound.begin(), bound.end(), [](const ScriptValue& v) { return v.IsClip(); });
  int depth = 1;
  for (const ScriptValue& arg : bound)
    if (arg.IsClip()) depth = std::max(depth, arg.depth + 1);
  if (depth > kMaxChainDepth)
    throw ScriptError(function->name + ": the chain of filters would be more than " + std::to_string(kMaxChainDepth) +
                      " clips deep");

  std::vector<AVSValue> plain;
  plain.reserve(bound.size());
  for (const ScriptValue& arg : bound) plain.push_back(arg.plain);
  Call call{bound, nullptr, {}};
  struct Restore {
    Call*& slot;
    Call* outer;
    ~Restore() { slot = outer; }
  } restore{call_, std::exchange(call_, &call)};
  ScriptValue result =
      function->apply(AVSValue(plain.data(), static_cast<int>(plain.size())), function->user_data, this);
  if (!result.IsClip()) return result;
  result.depth = depth;
  // Properties set for a clip other than the one returned are ignored, and the first clip
  // argument's are used instead.
  if (call.result && call.result == result.AsClip().get())
    result.properties = call.result_properties;
  else if (first_clip != bound.end())
    result.properties = first_clip->properties;
  // Runs after the properties are chosen, so SoundTrace's window overrides any it inherited.
  NoteSoundWindow(*function, bound, result.properties);
  return result;
}

void ScriptEnvironment::NoteInput(const std::filesystem::path& path) {
  struct stat file {};
  // try_emplace keeps the name a file was first noted under when it is noted again by another
  // path.
  if (stat(path.c_str(), &file) == 0) inputs_.try_emplace({file.st_dev, file.st_ino}, path.string());
}

std::optional<std::string> ScriptEnvironment::InputAt(const std::filesystem::path& path) const {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return std::nullopt;
  const auto found = inputs_.find({file.st_dev, file.st_ino});
  return found == inputs_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

ClipProperties ScriptEnvironment::ArgumentProperties(const PClip& clip) const {
  if (call_)
    for (const ScriptValue& arg : call_->arguments)
      if (arg.IsClip() && arg.AsClip().get() == clip.get()) return arg.properties;
  return {};
}

void ScriptEnvironment::SetResultProperties(const PClip& result, const ClipProperties& properties) {
  if (!call_) return;
  call_->result = result.get();
  call_->result_properties = properties;
}

}  // namespace frameserve
