#pragma once
// One event fed to the input model, as a value: what recordings store and replays feed back.
// Every way into Input (SDL, the console, the autoplay bot, tests) ends in one of these.
#include <string>
#include <string_view>

#include "engine/input/Input.h"

namespace engine {

struct InputEvent {
  enum class Kind { Key, MousePosition, MouseDelta, Scroll, Touch, PadConnected, PadDisconnected, PadButton, PadAxis, Text };

  Kind kind = Kind::Key;
  int code = 0;      // Key, PadButton or PadAxis enumerator; the finger id of a touch
  int state = 0;     // 1 down / 0 up for keys and pad buttons; the TouchPhase of a touch
  Vector2 value;     // pixels for mouse and touch, the axis value in value.x
  std::string text;  // typed text; a connected pad's name

  // Feeds the event to input exactly as its first feeder did.
  void applyTo(Input& input) const;

  // One line of words, e.g. "key W 1", "mouse-delta 3.5 -2", "touch 0 Began 100 200",
  // "pad-axis LeftStickX 0.75", "text \"a b\"". Floats keep every bit.
  std::string toText() const;
  // Reads what toText wrote; false with a reason for anything else.
  static bool parse(std::string_view line, InputEvent& out, std::string& error);
};

// Text quoted so that a line splits back into the same words: "..." with \" \\ \n escapes.
std::string quoteWord(std::string_view s);
// Splits a line written with quoteWord: words separated by spaces, "quoted" words unescaped.
bool splitQuoted(std::string_view line, std::vector<std::string>& words);
// A float written so that it reads back as the same bits.
std::string exactFloat(float f);
bool readFloat(const std::string& s, float& out);

}  // namespace engine
