#pragma once
// Parsing a reference field from console text needs the node type; kept apart so TypeInfo.h
// stays light.
#include "engine/core/Node.h"

namespace engine {

template <class T>
bool FieldTraits<Ref<T>>::parse(Ref<T>& v, std::string_view text) {
  if (text == "null" || text == "none" || text.empty()) {
    v = nullptr;
    return true;
  }
  Node* n = resolveNodeText(text);
  if (!n) return false;
  if constexpr (std::is_same_v<T, Node>) {
    v = n;
    return true;
  } else {
    T* c = n->get<T>();
    if (!c) return false;
    v = c;
    return true;
  }
}

}  // namespace engine
