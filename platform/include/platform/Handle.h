#pragma once
// Generational handles. Every engine object (scene object or component) owns one slot in a
// global table; destroying the object bumps the slot's generation, so every Ref<T> that still
// points at it reads as absent from then on, and a reused slot is never mistaken for the old one.
#include <cstdint>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace dh {

struct HandleId {
  uint32_t index = 0;  // slot in the table; 0 is never used
  uint32_t gen = 0;    // generation the slot had when the object was made
  constexpr bool operator==(const HandleId&) const = default;
};

namespace detail {
struct HandleSlot {
  void* ptr = nullptr;
  uint32_t gen = 1;
  bool live = false;
};
std::vector<HandleSlot>& HandleTable();
HandleId AllocHandle(void* object);
void FreeHandle(HandleId id);
inline bool HandleAlive(HandleId id) {
  auto& t = HandleTable();
  return id.index != 0 && id.index < t.size() && t[id.index].live && t[id.index].gen == id.gen;
}
}  // namespace detail

/// Base of everything a Ref can point at.
class Object {
 public:
  Object() : handle_(detail::AllocHandle(this)) {}
  virtual ~Object() { detail::FreeHandle(handle_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HandleId handle() const { return handle_; }
  /// False once the engine has destroyed the object (at the end of the frame of RemoveAtFrameEnd()).
  bool alive() const { return detail::HandleAlive(handle_); }

 private:
  HandleId handle_;
};

/// A non-owning reference to an engine object. Reads as absent (null) once the object is
/// destroyed. Copyable, comparable, cheap (a pointer and a handle).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), id_(p ? static_cast<const Object*>(p)->handle() : HandleId{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  /// The object, or null when there is none or it has been destroyed.
  T* get() const { return ptr_ && detail::HandleAlive(id_) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }

  /// Two refs are equal when they name the same live object (all absent refs are equal).
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  void reset() { ptr_ = nullptr; id_ = {}; }

 private:
  T* ptr_ = nullptr;
  HandleId id_{};
};

}  // namespace dh
