#pragma once
// Identity for everything that lives in a scene, and Ref<T>: a reference that reads as null
// once its object is gone, so code can hold scene references without dangling pointers.
#include <cstddef>
#include <memory>

namespace engine {

class Object;

// Shared between an object and every Ref to it; cleared when the object is deleted.
struct ObjectHandle {
  Object* object = nullptr;
};

class Object {
 public:
  Object();
  // A copy is a new object with its own identity.
  Object(const Object&);
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  int instanceId() const { return id_; }
  const std::shared_ptr<ObjectHandle>& handle() const { return handle_; }

 private:
  int id_;
  std::shared_ptr<ObjectHandle> handle_;
};

class RefBase;

// While a copy of an object tree is made, every reference copied along is noted here, so the
// copy can tell a reference that no type description reaches (and so was not remapped).
class RefCopyWatch {
 public:
  virtual ~RefCopyWatch() = default;
  virtual void copied(RefBase* r) = 0;
  virtual void gone(RefBase* r) = 0;
  static inline thread_local RefCopyWatch* active = nullptr;
};

class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(const Object* o) { assign(o); }
  RefBase(const RefBase& o) : h_(o.h_) {
    if (RefCopyWatch::active && h_) RefCopyWatch::active->copied(this);
  }
  RefBase(RefBase&& o) noexcept : h_(std::move(o.h_)) {
    if (RefCopyWatch::active && h_) RefCopyWatch::active->copied(this);
  }
  RefBase& operator=(const RefBase& o) = default;
  RefBase& operator=(RefBase&& o) noexcept = default;
  ~RefBase() {
    if (RefCopyWatch::active) RefCopyWatch::active->gone(this);
  }

  Object* object() const { return h_ ? h_->object : nullptr; }
  void assign(const Object* o) { h_ = o ? o->handle() : nullptr; }
  void reset() { h_.reset(); }
  bool sameAs(const RefBase& o) const { return object() == o.object(); }

 private:
  std::shared_ptr<ObjectHandle> h_;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : RefBase(p) {}
  Ref& operator=(T* p) {
    assign(p);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  T* get() const { return static_cast<T*>(object()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  operator T*() const { return get(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  using element_type = T;
};

}  // namespace engine
