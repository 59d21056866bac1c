// The handle through which frames and clips are held: copying it takes a reference, dropping it gives
// one back; what the last release does is the object's own affair (a clip deletes itself, a frame goes
// back to the host's pool). Counts change without locking: one object serves one request at a time.
#pragma once

template <typename T>
class RefHandle {
 public:
  RefHandle() = default;
  RefHandle(T* object) { Set(object); }
  RefHandle(const RefHandle& other) { Set(other.object_); }
  RefHandle(RefHandle&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  RefHandle& operator=(const RefHandle& other) {
    Set(other.object_);
    return *this;
  }
  RefHandle& operator=(RefHandle&& other) noexcept {
    if (this != &other) {
      Set(nullptr);
      object_ = other.object_;
      other.object_ = nullptr;
    }
    return *this;
  }
  ~RefHandle() { Set(nullptr); }

  T* operator->() const { return object_; }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  // The new reference is taken before the old one goes: assigning a handle to itself keeps the object.
  void Set(T* object) {
    if (object) object->AddRef();
    if (object_) object_->Release();
    object_ = object;
  }
  T* object_ = nullptr;
};
