#pragma once
// Dear ImGui set up over our own GL layer: the CJK-capable fonts, the font texture, and the
// drawing of ImGui's draw lists. The game's UI is painted into the background draw list; the
// console overlay uses ImGui's widgets.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/platform/Gl.h"

struct ImDrawData;
struct ImDrawList;
struct ImFont;
struct ImGuiContext;

namespace engine {

class GuiLayer {
 public:
  // Sizes the fonts are rasterised at; other sizes are scaled from the UI font.
  static constexpr float kUiFontSize = 40.0f;
  static constexpr float kConsoleFontSize = 16.0f;

  GuiLayer();
  ~GuiLayer();
  GuiLayer(const GuiLayer&) = delete;
  GuiLayer& operator=(const GuiLayer&) = delete;

  // Loads the font file and makes the GL objects; needs a current GL context.
  bool init(std::string& error);
  ImGuiContext* context() const { return context_; }

  // Glyphs not yet in the atlas are added before the next frame (the atlas is rebuilt once for
  // all the new ones). Codepoints the font lacks are remembered and not asked for again.
  void requestGlyphs(std::string_view utf8);
  // True while some requested glyph waits for the next rebuild.
  bool glyphsPending() const { return !pending_.empty(); }

  // Starts an ImGui frame for a target of width x height pixels.
  void beginFrame(int width, int height, float dt);
  ImDrawList& background();
  // Ends the ImGui frame. Its draw lists stay until the next frame begins, so they can be drawn
  // more than once (a screenshot draws the game's UI again into its own buffer).
  void endFrame();
  // The background list: the game's UI.
  void drawBackground();
  // Everything else: the console overlay's windows.
  void drawOverlay();

  ImFont* uiFont() const { return uiFont_; }
  ImFont* consoleFont() const { return consoleFont_; }
  // A 1x1 white texture for flat shapes painted with images' code path.
  std::uintptr_t whiteTexture() const { return white_; }

 private:
  void rebuildFonts();
  void draw(ImDrawData& data, bool backgroundOnly);

  ImGuiContext* context_ = nullptr;
  std::vector<unsigned char> fontFile_;
  std::vector<std::uint16_t> ranges_;  // zero-terminated pairs for ImGui
  std::vector<std::uint32_t> extra_;   // codepoints added on request
  std::unordered_set<std::uint32_t> tried_, pending_;
  ImFont* uiFont_ = nullptr;
  ImFont* consoleFont_ = nullptr;
  int width_ = 1, height_ = 1;

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, fontTexture_ = 0;
  GLuint white_ = 0;
  GLuint flatProgram_ = 0;
  GLint projLoc_ = -1, texLoc_ = -1, flatProjLoc_ = -1;
  bool frameOpen_ = false;
};

// Codepoints of a UTF-8 string; invalid bytes are skipped.
void decodeUtf8(std::string_view s, std::vector<std::uint32_t>& out);

}  // namespace engine
