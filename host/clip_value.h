// Clips, the pass-through filter a plug-in's filters derive from, and the values scripts pass.
#pragma once

#include <cstdint>
#include <utility>

#include "host/ref_handle.h"
#include "host/video_frame.h"
#include "host/video_info.h"

class IScriptEnvironment;

class IClip {
 public:
  // Slot order is part of the interface: host and plug-in are built from the same declaration.
  virtual int GetVersion() { return 2; }
  virtual PVideoFrame GetFrame(int n, IScriptEnvironment* env) = 0;
  virtual bool GetParity(int n) = 0;
  // Writes count interleaved samples from sample start on; start may lie outside the clip.
  virtual void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) = 0;
  virtual void SetCacheHints(int hints, int frame_range) = 0;
  virtual const VideoInfo& GetVideoInfo() = 0;
  virtual ~IClip() = default;

  int RefCount() const { return refcount_; }

 private:
  friend class RefHandle<IClip>;
  void AddRef() { ++refcount_; }
  void Release() {
    if (--refcount_ == 0) delete this;
  }
  int refcount_ = 0;  // a new clip is owned by nobody until a PClip takes it
};

using PClip = RefHandle<IClip>;

// The pass-through filter: every operation a filter does not override goes to its child.
class GenericVideoFilter : public IClip {
 public:
  explicit GenericVideoFilter(PClip child) : child(std::move(child)), vi(this->child->GetVideoInfo()) {}

  PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return child->GetFrame(n, env); }
  bool GetParity(int n) override { return child->GetParity(n); }
  void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
    child->GetAudio(buf, start, count, env);
  }
  void SetCacheHints(int, int) override {}
  const VideoInfo& GetVideoInfo() override { return vi; }

 protected:
  PClip child;
  VideoInfo vi;
};

// A value's tag, as Type() gives it; a parameter string names an argument's type by the same letter.
constexpr char kTagVoid = 'v';  // nothing: an argument left out
constexpr char kTagClip = 'c';
constexpr char kTagInt = 'i';
constexpr char kTagFloat = 'f';
constexpr char kTagBool = 'b';
constexpr char kTagString = 's';
constexpr char kTagArray = 'a';

class AVSValue {
 public:
  AVSValue() = default;  // void: an argument left out
  AVSValue(IClip* clip) : type_(kTagClip), clip_(clip) {}
  AVSValue(const PClip& clip) : type_(kTagClip), clip_(clip) {}
  AVSValue(bool b) : type_(kTagBool), boolean_(b) {}
  AVSValue(int i) : type_(kTagInt), integer_(i) {}
  AVSValue(float f) : type_(kTagFloat), floating_(f) {}
  AVSValue(double f) : type_(kTagFloat), floating_(static_cast<float>(f)) {}
  // The text is not copied: the host keeps it alive (IScriptEnvironment::SaveString).
  AVSValue(const char* s) : type_(kTagString), string_(s) {}
  // The elements are not copied: they must outlive the value.
  AVSValue(const AVSValue* elements, int size) : type_(kTagArray), array_(elements), array_size_(size) {}

  char Type() const { return type_; }
  bool Defined() const { return type_ != kTagVoid; }
  bool IsClip() const { return type_ == kTagClip; }
  bool IsBool() const { return type_ == kTagBool; }
  bool IsInt() const { return type_ == kTagInt; }
  bool IsFloat() const { return type_ == kTagFloat || type_ == kTagInt; }
  bool IsString() const { return type_ == kTagString; }
  bool IsArray() const { return type_ == kTagArray; }

  PClip AsClip() const { return IsClip() ? clip_ : PClip(); }
  bool AsBool(bool fallback) const { return IsBool() ? boolean_ : fallback; }
  int AsInt(int fallback) const { return IsInt() ? integer_ : fallback; }
  double AsFloat(double fallback) const {
    return type_ == kTagFloat ? floating_ : type_ == kTagInt ? integer_ : fallback;
  }
  const char* AsString(const char* fallback) const { return IsString() ? string_ : fallback; }

  int ArraySize() const { return IsArray() ? array_size_ : 1; }
  // Outside the array, and on a value that is no array, the value stands for itself.
  const AVSValue& operator[](int i) const {
    return IsArray() && i >= 0 && i < array_size_ ? array_[i] : *this;
  }

 private:
  char type_ = kTagVoid;
  PClip clip_;
  union {
    bool boolean_;
    int integer_ = 0;
    float floating_;
    const char* string_;
    const AVSValue* array_;
  };
  int array_size_ = 0;
};
