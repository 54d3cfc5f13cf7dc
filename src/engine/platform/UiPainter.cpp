/*
 * Turns the widget draw list kept by the UI system into ImGui vertices, in list order. The paint
 * entry point handles what the widgets share (clipping, outline copies, rotation) and hands each
 * one to an image, raw image or text painter by its dynamic type. Widget rects have their origin
 * at the bottom left while ImGui's y runs downwards, so each painter flips y with the frame height
 * that paint stores first. Text is parsed into styled runs, flattened into glyphs, broken into
 * lines and then drawn. The thread-local scratch vectors are refilled on each use and carry
 * nothing between widgets.
 */
#include "engine/platform/UiPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/World.h"
#include "engine/platform/GpuCache.h"
#include "engine/platform/GuiLayer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

namespace engine {

namespace {

ImU32 packColor(const Color& c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                               std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}

// The GL name is widened to pointer size first, because ImTextureID is cast to here as a
// pointer-like handle.
ImTextureID textureId(GLuint t) { return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t)); }

// The casts to unsigned char matter: std::tolower is undefined for negative values, which a plain
// char can hold for UTF-8 bytes.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Gives 0 to 15, or -1 for a character that is not a hex digit, which callers must test before
// using the value.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Breaking a line is allowed after any of these (and between ideographs).
bool isWide(std::uint32_t cp) { return cp >= 0x2E80 && cp <= 0xFFEF; }

// One character ready for layout. Advance and size are already in screen pixels and the colour is
// packed, so wrapping and drawing need not look back at the run it came from.
struct Glyph {
  std::uint32_t cp;
  float advance;
  float size;
  ImU32 color;
  bool bold;
};

}  // namespace

// One quote is dropped at each end, independently, so color="red" and color=red both work. out is
// written only on success.
bool parseColorName(std::string_view name, Color& out) {
  if (!name.empty() && (name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
  if (!name.empty() && (name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
  if (!name.empty() && name.front() == '#') {
    std::string_view h = name.substr(1);
    if (h.size() != 6 && h.size() != 8 && h.size() != 3 && h.size() != 4) return false;
    // Alpha starts at 1, so the forms without an alpha digit come out opaque.
    float ch[4] = {1, 1, 1, 1};
    bool shortForm = h.size() <= 4;
    // Number of channels: 3 for the 3 and 6 digit forms, 4 for the 4 and 8 digit forms.
    size_t n = shortForm ? h.size() : h.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      int hi = hexDigit(h[shortForm ? i : 2 * i]);
      // A short digit stands for itself doubled: "#f80" reads as ff, 88, 00, giving 255, 136 and 0
      // before the division.
      int lo = shortForm ? hi : hexDigit(h[2 * i + 1]);
      if (hi < 0 || lo < 0) return false;
      ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  static const struct {
    const char* name;
    Color color;
  } named[] = {
      {"black", {0, 0, 0, 1}},          {"white", {1, 1, 1, 1}},       {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},       {"lime", {0, 1, 0, 1}},        {"blue", {0, 0, 1, 1}},
      {"yellow", {1, 1, 0, 1}},         {"cyan", {0, 1, 1, 1}},        {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},        {"fuchsia", {1, 0, 1, 1}},     {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}},  {"orange", {1, 0.647f, 0, 1}}, {"purple", {0.5f, 0, 0.5f, 1}},
      {"brown", {0.647f, 0.165f, 0.165f, 1}}, {"maroon", {0.5f, 0, 0, 1}}, {"navy", {0, 0, 0.5f, 1}},
      {"olive", {0.5f, 0.5f, 0, 1}},    {"silver", {0.753f, 0.753f, 0.753f, 1}}, {"teal", {0, 0.5f, 0.5f, 1}},
      {"darkblue", {0, 0, 0.627f, 1}},  {"lightblue", {0.678f, 0.847f, 0.902f, 1}},
  };
  for (const auto& n : named)
    if (iequals(name, n.name)) {
      out = n.color;
      return true;
    }
  return false;
}

// Scans once, cutting a run at each recognised tag. The stacks start with the base style at the
// bottom, so their tops are the style in force. The runs are views into text, which must outlive
// them and stay unchanged.
void parseRichText(std::string_view text, bool rich, Color base, float size, bool bold, std::vector<TextRun>& out) {
  out.clear();
  // Runs point into the text; the tag stacks are kept between calls so painting allocates nothing.
  static thread_local std::vector<Color> colors;
  static thread_local std::vector<float> sizes;
  colors.assign(1, base);
  sizes.assign(1, size);
  int boldDepth = bold ? 1 : 0;
  size_t runStart = 0;
  // Must run before a tag changes a stack or the bold depth, since it stamps the pending text with
  // the current style. Adjacent tags give an empty range, which adds no run.
  auto flush = [&](size_t end) {
    if (end > runStart) out.push_back({text.substr(runStart, end - runStart), colors.back(), sizes.back(), boldDepth > 0});
  };
  size_t i = 0;
  while (i < text.size()) {
    if (rich && text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool ok = true;
        Color c;
        float v = 0;
        if (iequals(tag, "b")) {
          flush(i);
          ++boldDepth;
        } else if (iequals(tag, "/b")) {
          flush(i);
          // The floor is the base style: with a bold base a stray closing tag leaves the depth at
          // 1, otherwise at 0.
          boldDepth = std::max(bold ? 1 : 0, boldDepth - 1);
        } else if (iequals(tag, "i") || iequals(tag, "/i")) {
          // Our font has no slanted face; italics draw upright.
          flush(i);
        } else if (tag.size() > 6 && iequals(tag.substr(0, 6), "color=") && parseColorName(tag.substr(6), c)) {
          flush(i);
          // The tag's alpha is scaled by the base alpha, so a faded widget fades its coloured
          // parts too: alpha 0.5 in the tag on a base of 0.5 gives 0.25.
          colors.push_back({c.r, c.g, c.b, c.a * base.a});
        } else if (iequals(tag, "/color")) {
          flush(i);
          // The base entry is never popped, so back() stays valid however many closing tags
          // appear.
          if (colors.size() > 1) colors.pop_back();
        } else if (tag.size() > 5 && iequals(tag.substr(0, 5), "size=") &&
                   FieldTraits<float>::parse(v, tag.substr(5)) && v > 0) {
          flush(i);
          sizes.push_back(v);
        } else if (iequals(tag, "/size")) {
          flush(i);
          if (sizes.size() > 1) sizes.pop_back();
        } else {
          ok = false;
        }
        // A recognised tag is skipped whole and the next run starts after its '>'. Otherwise only
        // the '<' is stepped over, so the tag remains part of the current run and a later '<'
        // inside it is still looked at.
        if (ok) {
          i = close + 1;
          runStart = i;
          continue;
        }
      }
    }
    ++i;
  }
  flush(text.size());
}

void UiPainter::paint(World& world, ImDrawList& list, int width, int height) {
  auto* ui = world.findService<UiSystem>();
  if (!ui) return;
  // The painters below read height_ to flip y, so it has to be set before the first item.
  height_ = height;
  for (const UiDrawItem& item : ui->drawList()) {
    // World-space canvases are flat rects in the 3-D frame, not on the screen.
    if (!item.widget || item.screenRect.empty()) continue;
    Rect r = item.screenRect;
    // Screen pixels per canvas unit: a widget 200 units wide shown 400 pixels wide gives 2. A
    // zero-width widget has no ratio, so the canvas's own factor is used.
    float scale = item.canvasRect.width > 0 ? item.screenRect.width / item.canvasRect.width
                                            : (item.canvas ? item.canvas->scaleFactor() : 1.0f);
    if (item.clipped) {
      const Rect& c = item.clip;
      // The flip swaps the edges: in a 720 high frame a clip at y 100 with height 50 spans 570 to
      // 620 downwards. The last argument intersects it with the clip already in force.
      list.PushClipRect(ImVec2(c.x, static_cast<float>(height) - (c.y + c.height)), ImVec2(c.x + c.width, static_cast<float>(height) - c.y), true);
    }
    // Marks where this item's vertices begin, so the rotation below turns the outline copies and
    // the widget together and leaves earlier items alone.
    int firstVertex = list.VtxBuffer.Size;
    if (const Outline* o = item.outline) {
      Color c = o->colorFor(item.widget->shownColor());
      float dx = o->effectDistance.x * scale, dy = o->effectDistance.y * scale;
      // Four copies shifted along the diagonals, drawn before the widget so that it covers their
      // middle.
      for (Vector2 d : {Vector2{dx, dy}, Vector2{dx, -dy}, Vector2{-dx, dy}, Vector2{-dx, -dy}})
        paintWidget(list, item, Rect{r.x + d.x, r.y + d.y, r.width, r.height}, scale, &c);
    }
    paintWidget(list, item, r, scale, nullptr);
    if (item.rotation != 0.0f && list.VtxBuffer.Size > firstVertex) {
      // Counter-clockwise on screen, which is clockwise in ImGui's downward y.
      float a = item.rotation * 3.14159265f / 180.0f, ca = std::cos(a), sa = std::sin(a);
      ImVec2 c(r.x + r.width * 0.5f, static_cast<float>(height) - (r.y + r.height * 0.5f));
      for (int v = firstVertex; v < list.VtxBuffer.Size; ++v) {
        ImVec2& p = list.VtxBuffer[v].pos;
        float dx = p.x - c.x, dy = p.y - c.y;
        // With y downwards, a point right of the centre (dx 1, dy 0) turned by 90 degrees lands at
        // dy -1, above the centre.
        p = ImVec2(c.x + dx * ca + dy * sa, c.y - dx * sa + dy * ca);
      }
    }
    if (item.clipped) list.PopClipRect();
  }
  (void)width;
}

// A widget that is none of these three types draws nothing.
void UiPainter::paintWidget(ImDrawList& list, const UiDrawItem& item, const Rect& r, float scale, const Color* solid) {
  if (auto* text = dynamic_cast<Text*>(item.widget))
    paintText(list, *text, r, scale, solid);
  else if (auto* image = dynamic_cast<Image*>(item.widget))
    paintImage(list, *image, r, solid);
  else if (auto* raw = dynamic_cast<RawImage*>(item.widget))
    paintRawImage(list, *raw, r, solid);
}

void UiPainter::paintImage(ImDrawList& list, const Image& image, const Rect& full, const Color* solid) {
  Color color = solid ? *solid : image.shownColor();
  if (color.a <= 0.0f) return;
  const auto& sprite = image.shownSprite();
  GLuint tex = sprite ? gpu::texture(sprite->texture.get()) : 0;
  // Without a usable texture the white one stands in, so the image shows as a plain rectangle in
  // its colour.
  if (!tex) tex = static_cast<GLuint>(gui_.whiteTexture());
  Rect uv = sprite && sprite->texture ? sprite->uvRect() : Rect{0, 0, 1, 1};
  Rect r = full;
  // Done before any fill, so the fill fraction is measured on the fitted rect rather than on the
  // full one.
  if (image.preserveAspect && sprite && sprite->rect.height > 0) r = image.aspectRect(full, sprite->rect.width / sprite->rect.height);
  ImU32 col = packColor(color);
  auto toIm = [&](float x, float y) { return ImVec2(x, static_cast<float>(height_) - y); };
  // Our textures hold their bottom row first, so v grows upwards as fy does.
  auto uvOf = [&](float fx, float fy) { return ImVec2(uv.x + fx * uv.width, uv.y + fy * uv.height); };

  bool radial = image.type == ImageType::Filled && image.fillMethod != FillMethod::Horizontal &&
                image.fillMethod != FillMethod::Vertical;
  if (!radial) {
    Rect shown = image.type == ImageType::Filled ? image.filledRect(r) : r;
    if (shown.empty()) return;
    // The texture is cropped with the rect, not squeezed into it: showing the left 40 of 100
    // pixels gives fx0 = 0 and fx1 = 0.4.
    float fx0 = r.width > 0 ? (shown.x - r.x) / r.width : 0, fx1 = r.width > 0 ? (shown.x + shown.width - r.x) / r.width : 1;
    float fy0 = r.height > 0 ? (shown.y - r.y) / r.height : 0, fy1 = r.height > 0 ? (shown.y + shown.height - r.y) / r.height : 1;
    // AddImage wants the upper left and lower right corners, hence the top edge with fy1 comes
    // first.
    list.AddImage(textureId(tex), toIm(shown.x, shown.y + shown.height), toIm(shown.x + shown.width, shown.y),
                  uvOf(fx0, fy1), uvOf(fx1, fy0), col);
    return;
  }

  float amount = image.fillAmount();
  if (amount <= 0.0f) return;
  // Centre of the sweep and the direction it starts from, in the rect's unit square.
  float cx = 0.5f, cy = 0.5f, start = 0.0f, sweep = 360.0f;
  // The mask keeps the index inside the four-entry tables below.
  int o = image.fillOrigin & 3;
  // Angles here grow counter-clockwise with y upwards, so a clockwise sweep runs towards smaller
  // ones.
  float cwSign = image.fillClockwise ? -1.0f : 1.0f;
  switch (image.fillMethod) {
    case FillMethod::Radial90: {
      // Each row is the pivot corner and the angle that points from it into the middle of the
      // square. The sweep starts half its width to one side: origin 0 clockwise starts at 45 + 45
      // = 90 and ends at 0.
      static const float corners[4][3] = {{0, 0, 45}, {0, 1, -45}, {1, 1, -135}, {1, 0, 135}};
      cx = corners[o][0];
      cy = corners[o][1];
      sweep = 90.0f;
      start = corners[o][2] - cwSign * 45.0f;
      break;
    }
    case FillMethod::Radial180: {
      // The same scheme with the pivot in the middle of an edge: origin 0 clockwise runs from 180
      // down to 0.
      static const float edges[4][3] = {{0.5f, 0, 90}, {0, 0.5f, 0}, {0.5f, 1, -90}, {1, 0.5f, 180}};
      cx = edges[o][0];
      cy = edges[o][1];
      sweep = 180.0f;
      start = edges[o][2] - cwSign * 90.0f;
      break;
    }
    default: {
      // Here the pivot stays in the centre and origins 0 to 3 start at the bottom, right, top and
      // left.
      static const float starts[4] = {-90, 0, 90, 180};
      start = starts[o];
      break;
    }
  }
  float total = sweep * amount;
  // The fan's rim: where rays from the centre meet the square, sampled finely and through the
  // corners so the outline stays exact.
  static thread_local std::vector<float> angles;
  angles.clear();
  // Steps of at most about 6 degrees: a quarter of a full circle is 90 degrees, so 15 steps and 16
  // angles.
  const int steps = std::max(2, static_cast<int>(std::ceil(total / 6.0f)));
  for (int s = 0; s <= steps; ++s) angles.push_back(start + cwSign * total * static_cast<float>(s) / static_cast<float>(steps));
  // Takes the nearest side the ray hits. From the centre at angle 0, t is 0.5 and the result (1,
  // 0.5). Directions within 1e-6 of an axis ignore the other axis, which keeps rounding in cos and
  // sin from ending a ray early along an edge the pivot lies on.
  auto rim = [&](float deg) {
    float a = deg * 3.14159265f / 180.0f, dx = std::cos(a), dy = std::sin(a);
    float t = 1e9f;
    if (dx > 1e-6f) t = std::min(t, (1 - cx) / dx);
    if (dx < -1e-6f) t = std::min(t, -cx / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - cy) / dy);
    if (dy < -1e-6f) t = std::min(t, -cy / dy);
    if (t > 1e8f) t = 0;
    return std::pair{std::clamp(cx + dx * t, 0.0f, 1.0f), std::clamp(cy + dy * t, 0.0f, 1.0f)};
  };
  list.PushTextureID(textureId(tex));
  int n = static_cast<int>(angles.size());
  // The reserved counts must match what is written below: one centre plus n rim points, and n - 1
  // triangles.
  list.PrimReserve((n - 1) * 3, n + 1);
  // Read after PrimReserve, which may restart the index count, and before the first PrimWriteVtx,
  // which advances it.
  ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
  list.PrimWriteVtx(toIm(r.x + cx * r.width, r.y + cy * r.height), uvOf(cx, cy), col);
  for (float a : angles) {
    auto [fx, fy] = rim(a);
    list.PrimWriteVtx(toIm(r.x + fx * r.width, r.y + fy * r.height), uvOf(fx, fy), col);
  }
  for (int k = 0; k + 1 < n; ++k) {
    list.PrimWriteIdx(base);
    list.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + k));
    list.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + k));
  }
  list.PopTextureID();
}

// Stretches the part of the texture given by uvRect over the whole rect; there is no sprite,
// aspect or fill handling.
void UiPainter::paintRawImage(ImDrawList& list, const RawImage& image, const Rect& r, const Color* solid) {
  Color color = solid ? *solid : image.shownColor();
  if (color.a <= 0.0f) return;
  GLuint tex = gpu::texture(image.texture.get());
  if (!tex) tex = static_cast<GLuint>(gui_.whiteTexture());
  const Rect& uv = image.uvRect;
  auto toIm = [&](float x, float y) { return ImVec2(x, static_cast<float>(height_) - y); };
  list.AddImage(textureId(tex), toIm(r.x, r.y + r.height), toIm(r.x + r.width, r.y), ImVec2(uv.x, uv.y + uv.height),
                ImVec2(uv.x + uv.width, uv.y), packColor(color));
}

void UiPainter::paintText(ImDrawList& list, const Text& text, const Rect& r, float scale, const Color* solid) {
  if (text.text.empty()) return;
  Color color = solid ? *solid : text.shownColor();
  if (color.a <= 0.0f) return;
  ImFont* font = gui_.uiFont();
  if (!font) return;
  gui_.requestGlyphs(text.text);
  bool bold = text.fontStyle == FontStyle::Bold || text.fontStyle == FontStyle::BoldItalic;
  parseRichText(text.text, text.richText, color, static_cast<float>(text.fontSize), bold, runs_);
  // Outline copies take one colour for all runs but keep each run's relative alpha. The runs were
  // parsed with solid as base, so dividing by color.a removes that share again; it is above zero
  // after the early return.
  if (solid)
    for (TextRun& run : runs_) run.color = Color{solid->r, solid->g, solid->b, solid->a * run.color.a / color.a};

  // Lay the glyphs out in lines, wrapping at the rect's width.
  static thread_local std::vector<Glyph> glyphs;
  static thread_local std::vector<std::uint32_t> cps;
  static thread_local std::vector<size_t> lineStarts;
  glyphs.clear();
  lineStarts.assign(1, 0);
  // Font metrics are for this baked size, so they are scaled by px / bake: a 16 pixel run of a
  // font baked at 32 halves them.
  const float bake = font->FontSize;
  for (const TextRun& run : runs_) {
    cps.clear();
    decodeUtf8(run.text, cps);
    float px = run.size * scale;
    ImU32 col = packColor(run.color);
    for (std::uint32_t cp : cps) {
      // Codes above 0xFFFF are measured as '?', the same substitute that is drawn later, so widths
      // and drawing agree.
      float adv = cp == '\n' ? 0.0f : font->GetCharAdvance(static_cast<ImWchar>(cp > 0xFFFF ? '?' : cp)) * px / bake;
      glyphs.push_back({cp, adv, px, col, run.bold});
    }
  }
  const float maxWidth = r.width;
  float x = 0;
  // Index of the last glyph the current line may break after; SIZE_MAX means there is none yet.
  size_t breakAfter = SIZE_MAX;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    if (g.cp == '\n') {
      lineStarts.push_back(i + 1);
      x = 0;
      breakAfter = SIZE_MAX;
      continue;
    }
    size_t lineStart = lineStarts.back();
    // x > 0 lets each line hold a glyph even if the rect is narrower than it. The half pixel
    // absorbs rounding, and spaces may hang over the edge without causing a wrap.
    if (x > 0 && x + g.advance > maxWidth + 0.5f && g.cp != ' ') {
      size_t next = i;
      // Moves the unfinished word down, or splits it here if the line has no break point. For "ab
      // cd" with advances of 10 and a width of 40, d overflows, the break is after index 2 and the
      // new line starts at c.
      if (!isWide(g.cp) && breakAfter != SIZE_MAX && breakAfter >= lineStart && breakAfter + 1 < i) next = breakAfter + 1;
      lineStarts.push_back(next);
      x = 0;
      // The glyphs carried over were measured on the old line, so their width is counted again for
      // the new one.
      for (size_t k = next; k < i; ++k) x += glyphs[k].advance;
      breakAfter = SIZE_MAX;
    }
    x += g.advance;
    if (g.cp == ' ' || isWide(g.cp)) breakAfter = i;
  }

  // ImGui's Descent is negative, so subtracting it adds the part below the baseline.
  const float glyphHeight = (font->Ascent - font->Descent) / bake;  // per pixel of font size
  const float lineFactor = glyphHeight * text.lineSpacing;
  // A half-open glyph range without trailing spaces, so those do not shift centred or
  // right-aligned text.
  struct Line {
    size_t begin, end;
    float width, height, size;
  };
  static thread_local std::vector<Line> lines;
  lines.clear();
  float blockHeight = 0;
  for (size_t l = 0; l < lineStarts.size(); ++l) {
    size_t b = lineStarts[l], e = l + 1 < lineStarts.size() ? lineStarts[l + 1] : glyphs.size();
    float w = 0, maxSize = 0;
    size_t lastVisible = b;
    for (size_t k = b; k < e; ++k) {
      if (glyphs[k].cp == '\n') continue;
      maxSize = std::max(maxSize, glyphs[k].size);
      if (glyphs[k].cp != ' ') lastVisible = k + 1;
    }
    for (size_t k = b; k < lastVisible; ++k) w += glyphs[k].advance;
    // A line without glyphs still takes the text's normal height, so blank lines keep their room.
    if (maxSize == 0) maxSize = static_cast<float>(text.fontSize) * scale;
    // Spaces a wrap left at the start of a line take no room.
    while (b < lastVisible && glyphs[b].cp == ' ' && l > 0 && glyphs[lineStarts[l] - 1].cp != '\n') {
      w -= glyphs[b].advance;
      ++b;
    }
    lines.push_back({b, lastVisible, w, maxSize * lineFactor, maxSize});
    blockHeight += maxSize * lineFactor;
  }

  int align = static_cast<int>(text.alignment);
  int column = align % 3, row = align / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  float top = static_cast<float>(height_) - (r.y + r.height);
  // A block taller than the rect is not cut: upper text runs over below, lower text above and
  // middle text equally on both sides.
  float y = row == 0 ? top : row == 1 ? top + (r.height - blockHeight) * 0.5f : top + r.height - blockHeight;
  for (const Line& line : lines) {
    float lx = column == 0 ? r.x : column == 1 ? r.x + (r.width - line.width) * 0.5f : r.x + r.width - line.width;
    // Extra line spacing is shared above and below the glyphs.
    float baseline = y + (line.height - line.size * glyphHeight) * 0.5f + line.size * font->Ascent / bake;
    for (size_t k = line.begin; k < line.end; ++k) {
      const Glyph& g = glyphs[k];
      if (g.cp != ' ' && g.cp != '\n') {
        auto c = static_cast<ImWchar>(g.cp > 0xFFFF ? '?' : g.cp);
        // RenderChar takes the top of the glyph cell, so each glyph is raised by its own ascent
        // and mixed sizes share one baseline.
        ImVec2 pos(lx, baseline - g.size * font->Ascent / bake);
        font->RenderChar(&list, g.size, pos, g.color, c);
        // Bold is the same glyph drawn again slightly to the right, 2 pixels at size 48. The
        // advance stays as it was, so bold does not alter the wrapping.
        if (g.bold) font->RenderChar(&list, g.size, ImVec2(pos.x + std::max(1.0f, g.size / 24.0f), pos.y), g.color, c);
      }
      lx += g.advance;
    }
    y += line.height;
  }
}

}  // namespace engine
