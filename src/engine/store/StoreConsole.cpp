// The console's prefs command: reads and writes the world's key-value store.
#include <climits>

#include "engine/core/Console.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"

namespace engine {

namespace {

using Args = std::vector<std::string>;

// A whole number as written (an optional sign, then digits), whatever its size.
bool looksInteger(std::string_view v) {
  // Dropping the sign first means a lone "-" or "+" ends up empty and is refused by the next
  // check, while "-12" goes on as "12".
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
  if (v.empty()) return false;
  for (char ch : v)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// Handles one prefs line, with the subcommand in a[1] and the key in a[2]; clear is dealt with
// before the key is demanded because it takes none. A false return goes with a message in error.
bool prefs(Console& c, const Args& a, std::string& error) {
  KeyValueStore& st = c.world().store();
  if (!Console::need(a, 2, error, "prefs get|set|setstr|del|clear")) return false;
  const std::string& sub = a[1];
  if (sub == "clear") {
    st.deleteAll();
    return true;
  }
  if (!Console::need(a, 3, error, "prefs get|set|setstr|del KEY [VALUE]")) return false;
  const std::string& key = a[2];
  if (sub == "get") {
    // The kind is asked first because the getters answer an absent key with their default, so a
    // stored 0 could not be told from a missing one.
    switch (st.kind(key)) {
      case KeyValueStore::Kind::Int: c.print(key + " = " + std::to_string(st.getInt(key))); break;
      case KeyValueStore::Kind::Float: c.print(key + " = " + formatFloat(st.getFloat(key))); break;
      case KeyValueStore::Kind::String: c.print(key + " = " + st.getString(key)); break;
      case KeyValueStore::Kind::None: c.print(key + " is not set"); break;
    }
    return true;
  }
  if (sub == "del") {
    st.deleteKey(key);
    return true;
  }
  if (sub == "set" || sub == "setstr") {
    if (!Console::need(a, 4, error, "prefs set KEY VALUE")) return false;
    std::string v = Console::join(a, 3);
    if (sub == "setstr") {
      st.setString(key, v);
      return true;
    }
    int i;
    float f;
    // The order of these tests picks the stored kind: 12 becomes an int, 3000000000 is refused,
    // 1.5 becomes a float and abc a string. Testing float before looksInteger would let the
    // oversized number through as a float.
    if (FieldTraits<int>::parse(i, v)) {
      st.setInt(key, i);
    } else if (looksInteger(v)) {
      // Stored as a float it would read back as 0 from the game's integer keys.
      error = v + " does not fit a 32-bit integer (" + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) +
              "); nothing was stored";
      return false;
    } else if (FieldTraits<float>::parse(f, v)) {
      st.setFloat(key, f);
    } else {
      st.setString(key, v);
    }
    return true;
  }
  error = "unknown prefs command '" + sub + "'";
  return false;
}

// The initializer runs during static initialization, which registers the command without a call
// from elsewhere; the bool exists only to give the lambda something to initialize.
[[maybe_unused]] const bool registered = [] {
  Console::addCommand("prefs", "get KEY | set KEY VALUE | setstr KEY TEXT | del KEY | clear", prefs);
  return true;
}();

}  // namespace

}  // namespace engine
