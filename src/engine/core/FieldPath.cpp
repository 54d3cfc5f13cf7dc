/*
 * Resolves a dotted, indexed path to one value inside a described object and reads or writes that
 * value as text. findFieldPath walks segment by segment, carrying the current owner and its type,
 * and fills a FieldSpot only on success. The spot then holds either a property with its owner or a
 * raw address with its value type, and get, set and settable branch on which it is. It owns
 * nothing, so the object must outlive it.
 */
#include "engine/core/FieldPath.h"

#include <charconv>

#include "engine/core/Component.h"

namespace engine {

std::string FieldSpot::get() const {
  if (property_) return property_->getAt(owner_);
  return type_ && type_->format ? type_->format(value_) : std::string("?");
}

bool FieldSpot::set(std::string_view text) const {
  if (property_) return property_->setAt(owner_, text);
  return type_ && type_->parse && type_->parse(value_, text);
}

bool FieldSpot::settable() const { return property_ ? property_->settable() : type_ && type_->parse; }

bool findFieldPath(void* owner, const TypeInfo& type, std::string_view path, FieldSpot& out, std::string& error) {
  const TypeInfo* t = &type;
  std::string walked;  // the path so far, for messages
  while (true) {
    // For "slots[3].gun" the first turn has seg "slots[3]", name "slots" and indices "[3]", and
    // leaves "gun" in path. A trailing dot leaves an empty path, and the next turn rejects its
    // empty name.
    size_t dot = path.find('.');
    std::string_view seg = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    const bool last = dot == std::string_view::npos;
    size_t bracket = seg.find('[');
    std::string_view name = seg.substr(0, bracket);
    std::string_view indices = bracket == std::string_view::npos ? std::string_view{} : seg.substr(bracket);
    if (name.empty()) {
      error = "empty field name in '" + walked + std::string(seg) + "'";
      return false;
    }
    const FieldInfo* f = t->findField(name);
    if (!f) {
      error = t->name + " has no field " + std::string(name);
      return false;
    }
    walked += walked.empty() ? std::string(name) : "." + std::string(name);
    // A field without an address is reached through its owner, so there is nothing to index or
    // step into and it must end the path.
    if (!f->address) {
      if (last && indices.empty()) {
        out = FieldSpot{};
        out.owner_ = owner;
        out.property_ = f;
        return true;
      }
      error = walked + " is a plain value";
      return false;
    }
    void* value = f->address(owner);
    const ValueType* vt = f->type;
    while (!indices.empty()) {
      size_t close = indices.find(']');
      if (indices.front() != '[' || close == std::string_view::npos) {
        error = "bad index in '" + std::string(seg) + "'";
        return false;
      }
      std::string_view num = indices.substr(1, close - 1);
      size_t i = 0;
      auto r = std::from_chars(num.data(), num.data() + num.size(), i);
      // from_chars stops at the first non-digit, so the end pointer check rejects "3x"; "-1" fails
      // because the type is unsigned.
      if (num.empty() || r.ec != std::errc() || r.ptr != num.data() + num.size()) {
        error = "bad index '" + std::string(num) + "' in '" + std::string(seg) + "'";
        return false;
      }
      if (!vt->element) {
        error = walked + " is not a list";
        return false;
      }
      size_t n = vt->size(value);
      if (i >= n) {
        error = walked + "[" + std::string(num) + "] is out of range (" + std::to_string(n) + " items)";
        return false;
      }
      value = vt->at(value, i);
      vt = vt->element;
      walked += "[" + std::string(num) + "]";
      indices.remove_prefix(close + 1);
    }
    if (last) {
      // The reset matters because get() looks at property_ first: one left from an earlier lookup
      // would hide the new value.
      out = FieldSpot{};
      out.value_ = value;
      out.type_ = vt;
      return true;
    }
    if (vt->record) {
      owner = value;
      t = vt->record();
    } else if (vt->target) {
      Object* o = vt->target(value);
      auto* c = dynamic_cast<Component*>(o);
      if (!o) {
        error = walked + " is null";
        return false;
      }
      if (!c) {
        error = walked + " is an object, not a component";
        return false;
      }
      // Field addresses are taken from the Component, so the pointer is converted to that type
      // before it becomes a void pointer.
      owner = static_cast<void*>(c);
      t = &c->typeInfo();
    } else {
      error = walked + " has no fields";
      return false;
    }
  }
}

}  // namespace engine
