/*
 * Registers the widgets' fields under their names, enters a widget in the UI service's list when
 * it is enabled and takes it out when it is disabled, and works out what text and images show. The
 * text and rect functions change no state: they return a new string or rect, so they can be called
 * at any time.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine {

BR_DESCRIBE(Widget) {
  d.field("color", &Widget::color);
  d.field("raycastTarget", &Widget::raycastTarget);
}

BR_DESCRIBE_DERIVED(Text, Widget) {
  d.field("text", &Text::text);
  d.field("fontSize", &Text::fontSize);
  d.field("fontStyle", &Text::fontStyle);
  d.field("alignment", &Text::alignment);
  d.field("richText", &Text::richText);
  d.field("lineSpacing", &Text::lineSpacing);
}

BR_DESCRIBE_DERIVED(Image, Widget) {
  d.field("type", &Image::type);
  d.field("fillMethod", &Image::fillMethod);
  d.field("fillOrigin", &Image::fillOrigin);
  d.field("fillClockwise", &Image::fillClockwise);
  d.field("preserveAspect", &Image::preserveAspect);
  d.property("fillAmount", &Image::fillAmount, &Image::setFillAmount);
}

BR_DESCRIBE_DERIVED(RawImage, Widget) { d.field("uvRect", &RawImage::uvRect); }

BR_DESCRIBE(Outline) {
  d.field("effectColor", &Self::effectColor);
  d.field("effectDistance", &Self::effectDistance);
  d.field("useGraphicAlpha", &Self::useGraphicAlpha);
}

UiRect* Widget::rect() const { return node().get<UiRect>(); }

void Widget::onCreate() { uiRectOf(node()); }

void Widget::onEnable() { world().service<UiSystem>().addWidget(*this); }

void Widget::onDisable() {
  // The lookup may find no UI service, for which there is nothing to leave; onEnable instead uses
  // the service without a check.
  if (auto* s = world().findService<UiSystem>()) s->removeWidget(*this);
}

namespace {
// Tag names the text renderer understands; anything else in angle brackets is plain text.
bool isRichTag(std::string_view tag) {
  bool closing = !tag.empty() && tag.front() == '/';
  if (closing) tag.remove_prefix(1);
  size_t eq = tag.find('=');
  // Without '=' eq is npos, and substr then takes the whole tag as the name.
  std::string_view name = tag.substr(0, eq);
  bool valued = name == "color" || name == "size";
  if (!valued && name != "b" && name != "i") return false;
  // Closing tags and <b>, <i> carry no value; an opening colour or size needs one.
  if (closing || !valued) return eq == std::string_view::npos;
  // An empty value fails: "color=" has eq 5 and size 6, while "size=9" passes.
  return eq != std::string_view::npos && eq + 1 < tag.size();
}
}  // namespace

std::string Text::stripRichText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '<') {
      size_t close = s.find('>', i + 1);
      if (close != std::string_view::npos && isRichTag(s.substr(i + 1, close - i - 1))) {
        i = close + 1;
        continue;
      }
    }
    // After a rejected '<' the scan moves on by one character, not past the '>', so a real tag
    // further in is still found: "1 < 2 <b>x</b>" gives "1 < 2 x".
    out += s[i++];
  }
  return out;
}

void Image::setFillAmount(float v) { fillAmount_ = mathf::clamp01(v); }

Rect Image::filledRect(const Rect& full) const {
  if (type != ImageType::Filled) return full;
  Rect r = full;
  if (fillMethod == FillMethod::Horizontal) {
    r.width = full.width * fillAmount_;
    // Origin 1 keeps the far edge fixed: x 10, width 200 and a fill of 0.25 give width 50 at x
    // 160.
    if (fillOrigin == 1) r.x = full.x + full.width - r.width;
  } else if (fillMethod == FillMethod::Vertical) {
    r.height = full.height * fillAmount_;
    if (fillOrigin == 1) r.y = full.y + full.height - r.height;
  }
  return r;
}

Rect Image::aspectRect(const Rect& full, float spriteAspect) const {
  // These tests also keep both divisions below away from zero.
  if (!preserveAspect || spriteAspect <= 0 || full.height <= 0 || full.width <= 0) return full;
  float rectAspect = full.width / full.height;
  Rect r = full;
  // A relatively wider sprite keeps the width and loses height: aspect 2 in a 100 by 100 rect
  // gives height 50, moved by 25.
  if (spriteAspect > rectAspect) {
    r.height = full.width / spriteAspect;
    r.y = full.y + (full.height - r.height) * 0.5f;
  } else {
    r.width = full.height * spriteAspect;
    r.x = full.x + (full.width - r.width) * 0.5f;
  }
  return r;
}

}  // namespace engine
