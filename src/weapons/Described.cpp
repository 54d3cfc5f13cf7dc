/*
 * Finds a component by type name, or adds it on request, and fills it in without knowing its
 * class. Each typed set turns its value into text and passes through setText, while ref assigns
 * references directly and call runs a method by name.
 */
#include "weapons/Described.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace Brantwell::QFX::Scripts {

Described::Described(engine::Node& node, const char* typeName, bool add) {
  component_ = node.getByTypeName(typeName);
  if (!component_ && add) component_ = node.addByTypeName(typeName);
}

void Described::setText(const char* field, const std::string& text) {
  if (!component_) return;
  const engine::FieldInfo* f = component_->typeInfo().findField(field);
  // A field that is unknown and one that refuses the text end in the same warning; the caller gets
  // no result to test.
  if (!f || !f->set(*component_, text))
    engine::Log::warning(component_->typeInfo().name + " takes no field " + field + " = " + text);
}

void Described::set(const char* field, float value) { setText(field, engine::FieldTraits<float>::format(value)); }
void Described::set(const char* field, bool value) { setText(field, value ? "true" : "false"); }
void Described::set(const char* field, int value) { setText(field, std::to_string(value)); }
void Described::set(const char* field, const std::string& value) { setText(field, value); }
void Described::set(const char* field, const engine::Vector3& value) {
  setText(field, engine::FieldTraits<engine::Vector3>::format(value));
}

void Described::ref(const char* field, const engine::Object* target) {
  if (!component_) return;
  const engine::FieldInfo* f = component_->typeInfo().findField(field);
  if (!f) {
    engine::Log::warning(component_->typeInfo().name + " takes no reference " + field);
    return;
  }
  // Each reference the field visits gets the same target, so a field holding several has them all
  // replaced.
  f->visitRefs(*component_, [&](engine::RefBase& r) { r.assign(target); });
}

void Described::call(const char* method) {
  if (component_) component_->callMethod(method);
}

}  // namespace Brantwell::QFX::Scripts
