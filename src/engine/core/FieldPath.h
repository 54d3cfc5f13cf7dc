#pragma once
// Paths into described objects, for the console: "health", "TPSpeed.JumpHeight",
// "Attacks[0].curAmmo", "slots[3].weaponSlotInGame[0].weapon". A segment names a field; [i]
// picks an item of a list; a dot goes into a record, or through a reference into the
// component it points at.
#include <string>
#include <string_view>

#include "engine/core/TypeInfo.h"

namespace engine {

// The place a path names.
class FieldSpot {
 public:
  std::string get() const;
  // False when the text does not fit, or the value cannot be set from text.
  bool set(std::string_view text) const;
  bool settable() const;

 private:
  friend bool findFieldPath(void*, const TypeInfo&, std::string_view, FieldSpot&, std::string&);
  // A property (getter and setter) of owner, or a value with an address.
  void* owner_ = nullptr;
  const FieldInfo* property_ = nullptr;
  void* value_ = nullptr;
  const ValueType* type_ = nullptr;
};

// owner is the object as its described root (the Component, the Asset, the record itself).
// False with a reason when a segment is unknown, an index is out of range or a reference on
// the way is null.
bool findFieldPath(void* owner, const TypeInfo& type, std::string_view path, FieldSpot& out, std::string& error);

}  // namespace engine
