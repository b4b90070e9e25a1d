// Handles that cannot dangle: every engine object (scene object or component) owns a slot
// in one process-wide table; a handle is (slot, generation) and reads as gone once the
// object is destroyed, whatever outlives it (a routine, a tween, a stored field).
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace velto {

struct ObjectId {
  uint32_t index = 0;
  uint32_t gen = 0;  ///< 0 = no object
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr explicit operator bool() const { return gen != 0; }
};

class Tracked;

/// The slot table. Single-threaded: only the main thread creates, destroys or resolves.
class SlotTable {
 public:
  static ObjectId add(Tracked* p);
  static void remove(ObjectId id);
  static Tracked* get(ObjectId id) {
    auto& s = slots();
    if (id.gen == 0 || id.index >= s.size()) return nullptr;
    const Slot& slot = s[id.index];
    return slot.gen == id.gen ? slot.ptr : nullptr;
  }
  /// Number of live objects (tests, leak checks).
  static size_t liveCount();

 private:
  struct Slot { Tracked* ptr = nullptr; uint32_t gen = 1; };
  static std::vector<Slot>& slots();
  static std::vector<uint32_t>& freeList();
};

/// Base of everything a handle can point to. Copies get a fresh identity.
class Tracked {
 public:
  ObjectId id() const { return id_; }
  virtual ~Tracked() { SlotTable::remove(id_); }

 protected:
  Tracked() : id_(SlotTable::add(this)) {}
  Tracked(const Tracked&) : id_(SlotTable::add(this)) {}
  Tracked& operator=(const Tracked&) { return *this; }

 private:
  ObjectId id_;
};

/// A weak, checked reference to a scene object or a component of type T.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Tracked*>(p)->id() : ObjectId{}) {}
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  /// The object, or nullptr once it is destroyed (or if never set).
  T* get() const { return static_cast<T*>(SlotTable::get(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }
  ObjectId id() const { return id_; }
  void reset() { id_ = {}; }
  /// Points this reference at another object by id (reference remapping on copy).
  void setId(ObjectId id) { id_ = id; }

 private:
  ObjectId id_;
};

}  // namespace velto
