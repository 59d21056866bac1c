// A script's values as the host holds them: the value plug-ins see, and for a clip what the host knows
// of it beyond its VideoInfo. What is known travels with the value, so it lives exactly as long as
// something holds the clip, and nothing beside the clips keeps either alive.
#pragma once

#include <concepts>
#include <utility>

#include "frameserver/env/clip_properties.h"
#include "host/plugin_interface.h"

namespace frameserve {

// A clip and its properties: what render, preview and info are given.
struct HostClip {
  HostClip() = default;
  // A clip nobody described has the default properties.
  HostClip(PClip clip, const ClipProperties& properties = {})  // NOLINT(google-explicit-constructor)
      : clip(std::move(clip)), properties(properties) {}

  PClip clip;
  ClipProperties properties;
};

struct ScriptValue {
  ScriptValue() = default;
  // Anything a plain value is made of (3, "text", a clip); a clip given so has the default properties.
  template <typename T>
    requires std::constructible_from<AVSValue, T>
  ScriptValue(T&& value) : plain(std::forward<T>(value)) {}  // NOLINT(google-explicit-constructor)
  explicit ScriptValue(const HostClip& clip, int depth = 1)
      : plain(clip.clip), properties(clip.properties), depth(depth) {}

  bool IsClip() const { return plain.IsClip(); }
  PClip AsClip() const { return plain.AsClip(); }
  HostClip ToHostClip() const { return {plain.AsClip(), properties}; }

  AVSValue plain;             // as plug-ins see it
  ClipProperties properties;  // a clip's; the defaults for any other value
  int depth = 0;              // a clip's: its filters on the longest path down to a source, itself counted
};

}  // namespace frameserve
