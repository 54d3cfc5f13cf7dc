/*
 * Turns input events into single lines of text and back, and feeds them to an Input. toText writes
 * the kind's word from kKinds followed by its values, quoting free text; parse splits such a line,
 * looks the word up in the same table and checks every value before it hands out an event. applyTo
 * then calls the feed method that matches the kind. toText, parse and applyTo each switch on the
 * kind, so they and the table have to change together.
 */
#include "engine/input/InputEvent.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine {

namespace {

struct KindName {
  InputEvent::Kind kind;
  std::string_view name;
};
// The first word of each written line. Both directions use this table, so changing a word makes
// lines recorded with the old one unreadable.
constexpr KindName kKinds[] = {
    {InputEvent::Kind::Key, "key"},
    {InputEvent::Kind::MousePosition, "mouse-move"},
    {InputEvent::Kind::MouseDelta, "mouse-delta"},
    {InputEvent::Kind::Scroll, "scroll"},
    {InputEvent::Kind::Touch, "touch"},
    {InputEvent::Kind::PadConnected, "pad-connect"},
    {InputEvent::Kind::PadDisconnected, "pad-disconnect"},
    {InputEvent::Kind::PadButton, "pad-button"},
    {InputEvent::Kind::PadAxis, "pad-axis"},
    {InputEvent::Kind::Text, "text"},
};

std::string_view kindName(InputEvent::Kind k) {
  for (const auto& e : kKinds)
    if (e.kind == k) return e.name;
  return "?";
}

// Reads a whole decimal number. The empty check is needed because strtol also stops at the
// terminator for an empty string. The range check catches the limit value strtol returns on
// overflow and keeps the cast to int exact.
bool readInt(const std::string& s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

bool readBit(const std::string& s, int& out) {
  if (s != "0" && s != "1") return false;
  out = s == "1";
  return true;
}

}  // namespace

// For example 0.1f becomes 0.100000001 while 3.5f stays 3.5.
std::string exactFloat(float f) {
  // Nine significant digits bring every float back to the same bits.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

bool readFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  float v = std::strtof(s.c_str(), &end);
  // nan and inf come back too: a recording keeps whatever a device or a script fed.
  if (*end != '\0') return false;
  out = v;
  return true;
}

// Line breaks are escaped as well as quotes and backslashes, so typed text with a newline still
// takes one line of a recording.
std::string quoteWord(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Carriage returns separate words like blanks do, so a line ending in CR LF leaves no stray
// character on its last word. A quoted empty string counts as a word. When the result is false,
// words holds what was read before the open quote.
bool splitQuoted(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          char e = line[i++];
          // Undoes quoteWord: n and r become line breaks, and any other escaped character stands
          // for itself, which covers the quote and the backslash.
          w += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
          w += c;
        }
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    }
    words.push_back(std::move(w));
  }
  return true;
}

// The codes are cast straight to their enums, so code and state must hold values that suit the
// kind, as parse ensures. A tap set on the input sees the event again when it is fed.
void InputEvent::applyTo(Input& in) const {
  switch (kind) {
    case Kind::Key: in.feedKey(static_cast<Key>(code), state != 0); break;
    case Kind::MousePosition: in.feedMousePosition(value); break;
    case Kind::MouseDelta: in.feedMouseDelta(value); break;
    case Kind::Scroll: in.feedScroll(value); break;
    case Kind::Touch: in.feedTouch(code, static_cast<TouchPhase>(state), value); break;
    case Kind::PadConnected: in.feedPadConnected(text); break;
    case Kind::PadDisconnected: in.feedPadDisconnected(); break;
    case Kind::PadButton: in.feedPadButton(static_cast<PadButton>(code), state != 0); break;
    case Kind::PadAxis: in.feedPadAxis(static_cast<PadAxis>(code), value.x); break;
    case Kind::Text: in.feedText(text); break;
  }
}

std::string InputEvent::toText() const {
  std::string s(kindName(kind));
  auto add = [&](std::string_view w) {
    s += ' ';
    s += w;
  };
  auto vec = [&] {
    add(exactFloat(value.x));
    add(exactFloat(value.y));
  };
  switch (kind) {
    case Kind::Key:
      add(keyName(static_cast<Key>(code)));
      add(state ? "1" : "0");
      break;
    case Kind::MousePosition:
    case Kind::MouseDelta:
    case Kind::Scroll: vec(); break;
    case Kind::Touch:
      add(std::to_string(code));
      add(touchPhaseName(static_cast<TouchPhase>(state)));
      vec();
      break;
    case Kind::PadConnected:
    case Kind::Text: add(quoteWord(text)); break;
    case Kind::PadDisconnected: break;
    case Kind::PadButton:
      add(padButtonName(static_cast<PadButton>(code)));
      add(state ? "1" : "0");
      break;
    case Kind::PadAxis:
      add(padAxisName(static_cast<PadAxis>(code)));
      add(exactFloat(value.x));
      break;
  }
  return s;
}

// Builds the event in a local and moves it to out only at the end, so a failed parse leaves out as
// it was and sets error.
bool InputEvent::parse(std::string_view line, InputEvent& out, std::string& error) {
  std::vector<std::string> w;
  if (!splitQuoted(line, w) || w.empty()) {
    error = "unreadable input event";
    return false;
  }
  const KindName* k = nullptr;
  for (const auto& e : kKinds)
    if (e.name == w[0]) k = &e;
  if (!k) {
    error = "unknown input event '" + w[0] + "'";
    return false;
  }
  InputEvent e;
  e.kind = k->kind;
  // n includes the kind word, hence n - 1 in the message: "key" needs 3 words and reports 2
  // values. It has to run before w is indexed, since the readers below do not check the length.
  auto count = [&](size_t n) {
    if (w.size() == n) return true;
    error = "input event '" + w[0] + "' takes " + std::to_string(n - 1) + " values";
    return false;
  };
  auto vec = [&](size_t at) { return readFloat(w[at], e.value.x) && readFloat(w[at + 1], e.value.y); };
  bool ok = true;
  switch (e.kind) {
    case Kind::Key: {
      if (!count(3)) return false;
      Key key = keyFromName(w[1]);
      e.code = static_cast<int>(key);
      // The name lookup gives None for an unknown key, so None is refused here. Pad buttons and
      // axes follow the same rule.
      ok = key != Key::None && readBit(w[2], e.state);
      break;
    }
    case Kind::MousePosition:
    case Kind::MouseDelta:
    case Kind::Scroll:
      if (!count(3)) return false;
      ok = vec(1);
      break;
    case Kind::Touch: {
      if (!count(5)) return false;
      TouchPhase phase = TouchPhase::Began;
      ok = readInt(w[1], e.code) && touchPhaseFromName(w[2], phase) && vec(3);
      e.state = static_cast<int>(phase);
      break;
    }
    case Kind::PadConnected:
    case Kind::Text:
      if (!count(2)) return false;
      e.text = w[1];
      break;
    case Kind::PadDisconnected:
      if (!count(1)) return false;
      break;
    case Kind::PadButton: {
      if (!count(3)) return false;
      PadButton b = padButtonFromName(w[1]);
      e.code = static_cast<int>(b);
      ok = b != PadButton::None && readBit(w[2], e.state);
      break;
    }
    case Kind::PadAxis: {
      if (!count(3)) return false;
      PadAxis a = padAxisFromName(w[1]);
      e.code = static_cast<int>(a);
      ok = a != PadAxis::None && readFloat(w[2], e.value.x);
      break;
    }
  }
  if (!ok) {
    error = "bad values in input event '" + std::string(line) + "'";
    return false;
  }
  out = std::move(e);
  return true;
}

}  // namespace engine
