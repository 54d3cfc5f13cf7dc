#pragma once
// Drawable UI widgets: text, images and raw textures. Each is a flat rect of its node's UiRect;
// the renderer reads their fields, the pointer hit-test reads raycastTarget.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Rect.h"

namespace engine {

class Sprite;
class Texture;
class UiRect;

class Widget : public Component {
  BR_COMPONENT(Widget)
 public:
  Color color = Color::white();
  // Takes pointer events (and blocks widgets below it).
  bool raycastTarget = true;

  // The tint that control transitions fade (white when nothing tints it).
  Color tint() const { return tint_; }
  void setTint(Color c) { tint_ = c; }
  // What is drawn: colour times tint.
  Color shownColor() const { return color * tint_; }
  UiRect* rect() const;

  void onCreate() override;
  // Live widgets (enabled on active nodes) are the ones the pointer hit-test looks at.
  void onEnable() override;
  void onDisable() override;

 private:
  friend class UiSystem;
  Color tint_ = Color::white();
  // Where the UI service lists this widget while it is live; a copy is listed on its own.
  struct ListSlot {
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t index = kNone;
    ListSlot() = default;
    ListSlot(const ListSlot&) {}
    ListSlot& operator=(const ListSlot&) { return *this; }
  };
  ListSlot uiSlot_;
};

enum class TextAlign {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};
enum class FontStyle { Normal, Bold, Italic, BoldItalic };

class Text : public Widget {
  BR_COMPONENT(Text)
 public:
  // UTF-8. With richText, tags such as <color=red>..</color>, <b>, <i> and <size=N> stay in the
  // string; the renderer reads them and visibleText() drops them.
  std::string text;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAlign alignment = TextAlign::UpperLeft;
  bool richText = true;
  float lineSpacing = 1.0f;

  std::string visibleText() const { return richText ? stripRichText(text) : text; }
  static std::string stripRichText(std::string_view s);
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Widget {
  BR_COMPONENT(Image)
 public:
  std::shared_ptr<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  // Clamped into [0, 1].
  void setFillAmount(float v);

  // The sprite drawn: the one a sprite-swap transition shows, else `sprite`.
  const std::shared_ptr<Sprite>& shownSprite() const { return overrideSprite_ ? overrideSprite_ : sprite; }
  void setOverrideSprite(std::shared_ptr<Sprite> s) { overrideSprite_ = std::move(s); }

  // The part of `full` that a horizontal or vertical fill shows; `full` for other kinds.
  Rect filledRect(const Rect& full) const;
  // `full` shrunk to the sprite's aspect ratio and centred, when preserveAspect is set and the
  // sprite has a size (spriteAspect: width / height, 0 when unknown).
  Rect aspectRect(const Rect& full, float spriteAspect) const;

 private:
  float fillAmount_ = 1.0f;
  std::shared_ptr<Sprite> overrideSprite_;
};

// Draws the widget of its node (a text or an image) four more times behind it, shifted by
// effectDistance to each diagonal in the effect colour: an outline.
class Outline : public Component {
  BR_COMPONENT(Outline)
 public:
  Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
  Vector2 effectDistance{1.0f, -1.0f};  // canvas units
  // The outline fades with the widget's own alpha.
  bool useGraphicAlpha = true;

  // The colour the copies are drawn in for a widget shown in `shown`.
  Color colorFor(Color shown) const {
    Color c = effectColor;
    if (useGraphicAlpha) c.a *= shown.a;
    return c;
  }
};

class RawImage : public Widget {
  BR_COMPONENT(RawImage)
 public:
  // Any texture, a camera's render texture too (the minimap shows one).
  std::shared_ptr<Texture> texture;
  // Part of the texture shown, in texture coordinates.
  Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace engine
