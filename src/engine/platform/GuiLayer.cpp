/*
 * Runs a Dear ImGui context and draws its output through the engine's GL layer. After init, each
 * frame goes through beginFrame, the painting, endFrame and then drawBackground and drawOverlay,
 * which both feed draw but pick different lists. Text is announced through requestGlyphs, which
 * queues unseen codepoints; beginFrame rebuilds the whole font atlas if the queue is not empty.
 * That rebuild replaces the ImFont objects, so font pointers must not be kept from one frame to
 * the next.
 */
#include "engine/platform/GuiLayer.h"

#include <imgui.h>

#include <cstddef>
#include <fstream>
#include <iterator>

namespace engine {

namespace {
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
void main() { outColor = vColor * texture(uTex, vUv); }
)";
// Plain colour panels (images without a sprite) skip the texture fetch: most of a HUD's area.
const char* kFragmentFlat = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

// Punctuation and forms that Chinese text mixes in, beyond the common ideographs.
const ImWchar kExtraRanges[] = {
    0x2000, 0x206F,  // general punctuation
    0x2190, 0x21FF,  // arrows
    0x25A0, 0x25FF,  // geometric shapes
    0x3000, 0x30FF,  // CJK punctuation, kana
    0xFF00, 0xFFEF,  // full-width forms
    0,
};
}  // namespace

// Appends to out without clearing it. The lead byte gives the length and 0x7F >> len masks its
// payload; each continuation byte adds six bits. For E4 B8 AD the length is 3, the lead gives 4,
// then 0x138, then 0x4E2D.
void decodeUtf8(std::string_view s, std::vector<std::uint32_t>& out) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Covers stray continuation bytes and a sequence cut off by the end of the string; one byte is
    // dropped and decoding resumes at the next.
    if (len == 0 || i + len > s.size()) {
      ++i;
      continue;
    }
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) out.push_back(cp);
    // After a bad continuation byte only the lead is skipped, so C3 41 still yields the A.
    i += ok ? len : 1;
  }
}

GuiLayer::GuiLayer() {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the player's files
  io.LogFilename = nullptr;
  // Tells ImGui that draw honours each command's VtxOffset, so a list can hold more than 65536
  // vertices with 16-bit indices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.BackendRendererName = "bossrun-gl33";
  ImGui::StyleColorsDark();
}

GuiLayer::~GuiLayer() {
  if (gl::loaded()) {
    if (program_) gl::DeleteProgram(program_);
    if (flatProgram_) gl::DeleteProgram(flatProgram_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
    GLuint buffers[] = {vbo_, ebo_};
    // GL ignores zero names, so this also holds when init stopped early.
    gl::DeleteBuffers(2, buffers);
    GLuint textures[] = {fontTexture_, white_};
    gl::DeleteTextures(2, textures);
  }
  ImGui::DestroyContext(context_);
}

bool GuiLayer::init(std::string& error) {
  ImGui::SetCurrentContext(context_);
  std::string path = std::string(BOSSRUN_FONT_DIR) + "/wqy-microhei.ttc";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the font " + path;
    return false;
  }
  // Kept in memory for the layer's lifetime, because every atlas rebuild reads the font from it
  // again.
  fontFile_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

  program_ = gl::buildProgram(kVertex, kFragment, error);
  if (!program_) return false;
  flatProgram_ = gl::buildProgram(kVertex, kFragmentFlat, error);
  if (!flatProgram_) return false;
  projLoc_ = gl::GetUniformLocation(program_, "uProj");
  texLoc_ = gl::GetUniformLocation(program_, "uTex");
  flatProjLoc_ = gl::GetUniformLocation(flatProgram_, "uProj");

  gl::GenVertexArrays(1, &vao_);
  gl::GenBuffers(1, &vbo_);
  gl::GenBuffers(1, &ebo_);
  gl::BindVertexArray(vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Bound while vao_ is bound, so the vertex array remembers the index buffer.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  gl::EnableVertexAttribArray(0);
  gl::EnableVertexAttribArray(1);
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // Normalised, so colour bytes 0 to 255 reach the shader as 0 to 1.
  gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  gl::BindVertexArray(0);

  const std::uint32_t whitePixel = 0xFFFFFFFFu;
  gl::GenTextures(1, &white_);
  gl::BindTexture(GL_TEXTURE_2D, white_);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &whitePixel);

  gl::GenTextures(1, &fontTexture_);
  // Comes last: it needs the font file and the texture name made above.
  rebuildFonts();
  return true;
}

// Does nothing before init has built the fonts. The new glyphs appear from the next beginFrame;
// until then the text has to do without them.
void GuiLayer::requestGlyphs(std::string_view utf8) {
  if (!uiFont_) return;
  bool ascii = true;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return;  // the base ranges hold all of ASCII
  // Scratch storage reused between calls, so that checking text each frame does not allocate every
  // time.
  static thread_local std::vector<std::uint32_t> cps;
  cps.clear();
  decodeUtf8(utf8, cps);
  for (std::uint32_t cp : cps) {
    if (cp > 0xFFFF || cp < 0x80) continue;  // our ImGui build keeps 16-bit characters
    if (uiFont_->FindGlyphNoFallback(static_cast<ImWchar>(cp))) continue;
    // tried_ keeps a codepoint from being queued twice. Without it, one that the font lacks would
    // fail the lookup above every frame and force a rebuild each time.
    if (tried_.insert(cp).second) pending_.insert(cp);
  }
}

// Builds the atlas from nothing, so it must contain the base ranges plus every codepoint ever
// requested, which is why extra_ only grows. Must run outside an open ImGui frame, since ImGui
// locks the atlas during one.
void GuiLayer::rebuildFonts() {
  ImGuiIO& io = ImGui::GetIO();
  for (std::uint32_t cp : pending_) extra_.push_back(cp);
  pending_.clear();

  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
  builder.AddRanges(io.Fonts->GetGlyphRangesChineseSimplifiedCommon());
  builder.AddRanges(kExtraRanges);
  for (std::uint32_t cp : extra_) builder.AddChar(static_cast<ImWchar>(cp));
  ImVector<ImWchar> built;
  builder.BuildRanges(&built);
  // Copied to a member because the atlas keeps just a pointer to the ranges and reads them when it
  // is built, in GetTexDataAsAlpha8 below.
  ranges_.assign(built.begin(), built.end());

  // Destroys the old fonts; uiFont_ and consoleFont_ dangle until they are assigned again below.
  io.Fonts->Clear();
  io.Fonts->TexDesiredWidth = 2048;
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;  // the file stays ours; the atlas is rebuilt from it
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  void* data = fontFile_.data();
  int size = static_cast<int>(fontFile_.size());
  const ImWchar* ranges = reinterpret_cast<const ImWchar*>(ranges_.data());
  consoleFont_ = io.Fonts->AddFontFromMemoryTTF(data, size, kConsoleFontSize, &cfg, ranges);
  cfg.PixelSnapH = false;
  uiFont_ = io.Fonts->AddFontFromMemoryTTF(data, size, kUiFontSize, &cfg, ranges);
  io.FontDefault = consoleFont_;

  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  gl::BindTexture(GL_TEXTURE_2D, fontTexture_);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // One channel of coverage, read as white with that alpha, so the shader treats it as any image.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  // Rows are w single bytes without padding, while GL's usual alignment of 4 would expect padded
  // rows for widths not divisible by 4. The usual value is put back afterwards.
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fontTexture_)));
  // Frees the CPU copy, so pixels is invalid from here on.
  io.Fonts->ClearTexData();
}

void GuiLayer::beginFrame(int width, int height, float dt) {
  ImGui::SetCurrentContext(context_);
  // Has to come before NewFrame, while the atlas is unlocked and no text of this frame refers to
  // the old fonts.
  if (!pending_.empty()) rebuildFonts();
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
  // ImGui needs a positive time step, so a zero or negative dt counts as a sixtieth of a second.
  io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
  ImGui::NewFrame();
  frameOpen_ = true;
}

ImDrawList& GuiLayer::background() { return *ImGui::GetBackgroundDrawList(); }

void GuiLayer::endFrame() {
  // Makes a call without an open frame, or a second call, harmless.
  if (!frameOpen_) return;
  ImGui::Render();
  frameOpen_ = false;
}

void GuiLayer::drawBackground() {
  ImDrawData* data = ImGui::GetDrawData();
  if (data && data->Valid) draw(*data, true);
}

void GuiLayer::drawOverlay() {
  ImDrawData* data = ImGui::GetDrawData();
  if (data && data->Valid) draw(*data, false);
}

void GuiLayer::draw(ImDrawData& data, bool backgroundOnly) {
  // ImGui leaves an empty background list out of the draw data, so it is told apart by identity.
  const ImDrawList* backgroundList = ImGui::GetBackgroundDrawList();
  float L = data.DisplayPos.x, R = data.DisplayPos.x + data.DisplaySize.x;
  float T = data.DisplayPos.y, B = data.DisplayPos.y + data.DisplaySize.y;
  if (R <= L || B <= T) return;
  // Column-major orthographic matrix that flips y. For an 800 x 600 display at the origin, x 0 to
  // 800 maps to -1 to 1 and y 0 to 600 maps to 1 to -1.
  const float proj[16] = {
      2.0f / (R - L), 0, 0, 0, 0, 2.0f / (T - B), 0, 0, 0, 0, -1, 0, (R + L) / (L - R), (T + B) / (B - T), 0, 1,
  };
  gl::Viewport(0, 0, width_, height_);
  gl::Enable(GL_BLEND);
  gl::BlendEquation(GL_FUNC_ADD);
  // Alpha uses its own factors, so coverage builds up properly in a target whose alpha is read
  // later.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_DEPTH_TEST);
  gl::DepthMask(GL_FALSE);
  gl::Enable(GL_SCISSOR_TEST);
  // Both programs get the projection up front, so switching between them in the loop takes no more
  // than UseProgram.
  gl::UseProgram(flatProgram_);
  gl::UniformMatrix4fv(flatProjLoc_, 1, GL_FALSE, proj);
  gl::UseProgram(program_);
  gl::UniformMatrix4fv(projLoc_, 1, GL_FALSE, proj);
  gl::Uniform1i(texLoc_, 0);
  GLuint usedProgram = program_;
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindVertexArray(vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);

  GLuint bound = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    if ((list == backgroundList) != backgroundOnly) continue;
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                   list->VtxBuffer.Data, GL_STREAM_DRAW);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                   list->IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        // ImDrawCallback_ResetRenderState is a marker value and not a function, so it must not be
        // called.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      float x0 = cmd.ClipRect.x - L, y0 = cmd.ClipRect.y - T, x1 = cmd.ClipRect.z - L, y1 = cmd.ClipRect.w - T;
      if (x1 <= x0 || y1 <= y0) continue;
      // Clip rectangles count y from the top, GL from the bottom. With height_ 600, a clip from y
      // 100 to 150 becomes a scissor at 450 with height 50.
      gl::Scissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(height_) - y1),
                  static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
      auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID()));
      // Done before the comparison with bound, whose starting 0 therefore matches no texture and
      // forces the first bind.
      if (tex == 0) tex = white_;
      GLuint wanted = tex == white_ ? flatProgram_ : program_;
      if (wanted != usedProgram) {
        gl::UseProgram(wanted);
        usedProgram = wanted;
      }
      if (tex != bound) {
        gl::BindTexture(GL_TEXTURE_2D, tex);
        bound = tex;
      }
      gl::DrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                                 sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))),
                                 static_cast<GLint>(cmd.VtxOffset));
    }
  }
  gl::Disable(GL_SCISSOR_TEST);
  gl::DepthMask(GL_TRUE);
  gl::BindVertexArray(0);
}

}  // namespace engine
