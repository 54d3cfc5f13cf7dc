/*
 * Holds one line of text as UTF-8 bytes and routes each edit through assign. Setters, typing and
 * backspace build a whole candidate string; assign filters it, stores it if it differs, refreshes
 * the labels and then, if asked, runs onValueChanged. Selection sets the focus flag, and the frame
 * step feeds keyboard input in while it is set. Losing the selection, being disabled or an ending
 * key clears the flag and runs onEndEdit.
 */
#include "engine/ui/InputField.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

namespace engine {

BR_DESCRIBE_DERIVED(InputField, Control) {
  d.field("textComponent", &InputField::textComponent);
  d.field("placeholder", &InputField::placeholder);
  d.field("characterLimit", &InputField::characterLimit);
  d.field("contentType", &InputField::contentType);
  d.field("readOnly", &InputField::readOnly);
  d.field("onValueChanged", &InputField::onValueChanged);
  d.field("onEndEdit", &InputField::onEndEdit);
  d.property("text", &InputField::textCopy, &InputField::setTextValue);
  d.method("Activate", &InputField::activate);
  d.method("Deactivate", &InputField::deactivate);
}

namespace {
// Length in bytes of the UTF-8 sequence that starts with this byte (1 for stray bytes).
size_t seqLength(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}
bool isDigit(std::string_view ch) { return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9'; }
bool isAsciiLetter(std::string_view ch) {
  return ch.size() == 1 && ((ch[0] >= 'a' && ch[0] <= 'z') || (ch[0] >= 'A' && ch[0] <= 'Z'));
}
}  // namespace

// Walks s one UTF-8 sequence at a time and drops those the content type refuses. With
// IntegerNumber "1-2a" gives "12": the minus passes only while out is still empty.
std::string InputField::filtered(const std::string& s) const {
  std::string out;
  int count = 0;
  bool dot = false;
  for (size_t i = 0; i < s.size();) {
    // The min keeps a sequence cut off by the end of s from reading past it: a lone 0xE2 as last
    // byte gives n = 1, not 3.
    size_t n = std::min(seqLength(static_cast<unsigned char>(s[i])), s.size() - i);
    std::string_view ch(s.data() + i, n);
    i += n;
    if (n == 1 && static_cast<unsigned char>(ch[0]) < 0x20) continue;  // control keys, new lines
    if (n == 1 && ch[0] == 0x7F) continue;
    bool ok = true;
    switch (contentType) {
      case ContentType::Standard:
      case ContentType::Password: break;
      case ContentType::IntegerNumber: ok = isDigit(ch) || (ch == "-" && out.empty()); break;
      case ContentType::DecimalNumber:
        ok = isDigit(ch) || (ch == "-" && out.empty()) || (ch == "." && !dot);
        if (ch == ".") dot = true;
        break;
      case ContentType::Pin: ok = isDigit(ch); break;
      case ContentType::Alphanumeric: ok = isDigit(ch) || isAsciiLetter(ch); break;
      case ContentType::Name: ok = !isDigit(ch) && (n > 1 || isAsciiLetter(ch) || ch == " " || ch == "'" || ch == "-"); break;
      case ContentType::EmailAddress: ok = ch != " "; break;
    }
    if (!ok) continue;
    // Checked after the filter, so refused characters use up none of the limit: Pin with limit 3
    // turns "a1b2c3d4" into "123".
    if (characterLimit > 0 && count >= characterLimit) break;
    out += ch;
    ++count;
  }
  return out;
}

void InputField::assign(std::string s, bool notify) {
  std::string f = filtered(s);
  if (f == text_) return;
  text_ = std::move(f);
  // Labels change before the event, so a listener finds them in step with the text.
  updateLabels();
  if (notify) onValueChanged.invoke(text_);
}

void InputField::setText(const std::string& s) { assign(s, true); }
void InputField::setTextWithoutNotify(const std::string& s) { assign(s, false); }
std::string InputField::textCopy() const { return text_; }
void InputField::setTextValue(std::string s) { setText(s); }

void InputField::type(std::string_view utf8) {
  if (readOnly || utf8.empty()) return;
  // The whole text is filtered again, since the limit and the minus and dot rules depend on what
  // is already there.
  assign(text_ + std::string(utf8), true);
}

void InputField::backspace() {
  if (readOnly || text_.empty()) return;
  // The loop steps back over continuation bytes (10xxxxxx) to the lead byte, so a character goes
  // whole: "a" plus a two-byte letter is 3 bytes, i moves from 2 to 1 and "a" remains.
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  assign(text_.substr(0, i), true);
}

void InputField::updateLabels() {
  if (Text* t = textComponent.get()) {
    if (contentType == ContentType::Password || contentType == ContentType::Pin) {
      std::string stars;
      for (size_t i = 0; i < text_.size(); i += std::max<size_t>(1, seqLength(static_cast<unsigned char>(text_[i]))))
        stars += '*';
      t->text = contentType == ContentType::Password ? stars : text_;
    } else {
      t->text = text_;
    }
  }
  if (Text* p = placeholder.get()) p->setEnabled(text_.empty());
}

void InputField::activate() {
  if (!isActiveAndEnabled() || !interactable) return;
  focused_ = true;
}

void InputField::deactivate() {
  if (!focused_) return;
  // Cleared before the event: the deselection that follows an ending key calls deactivate again,
  // and the test above then keeps onEndEdit from running twice.
  focused_ = false;
  onEndEdit.invoke(text_);
}

void InputField::onSelect() { activate(); }
void InputField::onDeselect() { deactivate(); }

void InputField::onEnable() {
  Control::onEnable();
  updateLabels();
}

void InputField::onDisable() {
  deactivate();
  Control::onDisable();
}

void InputField::onFrame() {
  Control::onFrame();
  if (!focused_) return;
  Input& in = world().input();
  if (!in.text().empty()) type(in.text());
  if (in.keyDown(Key::Backspace)) backspace();
  if (in.keyDown(Key::Return) || in.keyDown(Key::KeypadEnter) || in.keyDown(Key::Escape)) {
    deactivate();
    // An onEndEdit listener may already have selected another control; the test leaves that choice
    // alone.
    if (isSelected()) world().service<UiSystem>().setSelected(nullptr);
  }
}

}  // namespace engine
