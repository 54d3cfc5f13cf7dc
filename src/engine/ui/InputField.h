#pragma once
// A one-line text entry. Selecting it (a click) focuses it; while focused it takes the text
// typed this frame from input().text(), Backspace removes a character, Return or Escape ends
// the edit (onEndEdit), as does selecting something else.
#include <string>

#include "engine/ui/Control.h"

namespace engine {

class Text;

enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };

class InputField : public Control {
  BR_COMPONENT(InputField)
 public:
  Ref<Text> textComponent;
  // Shown (enabled) only while the text is empty.
  Ref<Text> placeholder;
  // Characters (not bytes); 0 for no limit.
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  bool readOnly = false;
  UiTextEvent onValueChanged;
  UiTextEvent onEndEdit;

  const std::string& text() const { return text_; }
  // Filtered by content type and limit; runs onValueChanged when it changed.
  void setText(const std::string& s);
  void setTextWithoutNotify(const std::string& s);
  // Types text at the end as if from the keyboard (filtered like typed input).
  void type(std::string_view utf8);
  void backspace();

  bool isFocused() const { return focused_; }
  void activate();
  // Ends the edit: onEndEdit runs when the field was focused.
  void deactivate();

  // By-value forms for the type description.
  std::string textCopy() const;
  void setTextValue(std::string s);

  void onSelect() override;
  void onDeselect() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  std::string filtered(const std::string& s) const;
  void assign(std::string s, bool notify);
  void updateLabels();

  std::string text_;
  bool focused_ = false;
};

}  // namespace engine
