// The environment: what the host offers a plug-in, and the entry a plug-in exports.
#pragma once

#include <cstdint>

#include "host/clip_value.h"
#include "host/plugin_export.h"
#include "host/video_frame.h"
#include "host/video_info.h"

using ApplyFunc = AVSValue(PLUGIN_CC*)(AVSValue args, void* user_data, IScriptEnvironment* env);

class IScriptEnvironment {
 public:
  virtual ~IScriptEnvironment() = default;

  // params lists the arguments in order: c clip, i int, f float, b bool, s string; an optional
  // named argument is written [name]t.
  virtual void AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) = 0;
  // printf-style; raises a script error and does not return.
  [[noreturn]] virtual void ThrowError(const char* format, ...) = 0;
  virtual PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 16) = 0;
  virtual void BitBlt(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int row_size,
                      int height) = 0;
  // A copy of text that lives as long as the environment.
  virtual const char* SaveString(const char* text) = 0;
};

// The entry every plug-in exports; it registers the plug-in's functions and returns null.
using PluginInitFunc = const char*(PLUGIN_CC*)(IScriptEnvironment* env);
