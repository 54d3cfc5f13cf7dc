#include "engine/platform/ConsoleOverlay.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/GuiLayer.h"

namespace engine {

struct OverlayHistory {
  static int callback(ImGuiInputTextCallbackData* data) {
    auto* self = static_cast<ConsoleOverlay*>(data->UserData);
    if (data->EventFlag != ImGuiInputTextFlags_CallbackHistory || self->history_.empty()) return 0;
    int n = static_cast<int>(self->history_.size());
    if (data->EventKey == ImGuiKey_UpArrow)
      self->historyPos_ = self->historyPos_ < 0 ? n - 1 : std::max(0, self->historyPos_ - 1);
    else if (data->EventKey == ImGuiKey_DownArrow && self->historyPos_ >= 0)
      self->historyPos_ = self->historyPos_ + 1 >= n ? -1 : self->historyPos_ + 1;
    data->DeleteChars(0, data->BufTextLen);
    if (self->historyPos_ >= 0) data->InsertChars(0, self->history_[static_cast<size_t>(self->historyPos_)].c_str());
    return 0;
  }
};

ConsoleOverlay::ConsoleOverlay(GuiLayer& gui) : gui_(gui) {
  ImGui::SetCurrentContext(gui_.context());
  ImGuiIO& io = ImGui::GetIO();
  // ImGui of this vintage indexes keys through a map; SDL scancodes serve as the indices.
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;

  logSink_ = Log::addSink([this](const LogLine& l) {
    addLine(l.text, l.level == LogLevel::Error ? Tone::Error : l.level == LogLevel::Warning ? Tone::Warning : Tone::Normal);
  });
}

ConsoleOverlay::~ConsoleOverlay() { Log::removeSink(logSink_); }

void ConsoleOverlay::setOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  focusInput_ = open;
  scrollToEnd_ = open;
  ImGui::SetCurrentContext(gui_.context());
  ImGuiIO& io = ImGui::GetIO();
  // Nothing held over from before: a key released while closed would otherwise stay down.
  std::memset(io.KeysDown, 0, sizeof io.KeysDown);
  io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
}

void ConsoleOverlay::addLine(std::string text, Tone tone) {
  gui_.requestGlyphs(text);
  lines_.emplace_back(std::move(text), tone);
  while (lines_.size() > kMaxLines) lines_.pop_front();
  scrollToEnd_ = true;
}

std::vector<std::string> ConsoleOverlay::takeCommands() {
  std::vector<std::string> out;
  out.swap(commands_);
  return out;
}

bool ConsoleOverlay::handle(const SDL_Event& e) {
  if (!open_) return false;
  ImGui::SetCurrentContext(gui_.context());
  ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int sc = e.key.keysym.scancode;
      if (sc >= 0 && sc < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[sc] = e.type == SDL_KEYDOWN;
      SDL_Keymod mod = SDL_GetModState();
      io.KeyShift = (mod & KMOD_SHIFT) != 0;
      io.KeyCtrl = (mod & KMOD_CTRL) != 0;
      io.KeyAlt = (mod & KMOD_ALT) != 0;
      return true;
    }
    case SDL_TEXTINPUT: {
      // The backquote that opened the overlay arrives as text too; the console never needs it.
      std::string text;
      for (const char* p = e.text.text; *p; ++p)
        if (*p != '`') text += *p;
      if (!text.empty()) {
        gui_.requestGlyphs(text);
        io.AddInputCharactersUTF8(text.c_str());
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      return io.WantCaptureMouse;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button >= 1 && e.button.button <= 3) {
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        io.MouseDown[b] = e.type == SDL_MOUSEBUTTONDOWN;
      }
      return io.WantCaptureMouse;
    case SDL_MOUSEWHEEL:
      io.MouseWheel += e.wheel.preciseY;
      return io.WantCaptureMouse;
    default:
      return false;
  }
}

void ConsoleOverlay::draw() {
  if (!open_) return;
  ImGuiIO& io = ImGui::GetIO();
  ImGui::PushFont(gui_.consoleFont());
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y * 0.45f));
  ImGui::SetNextWindowBgAlpha(0.85f);
  ImGui::Begin("Console", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
  float inputHeight = ImGui::GetFrameHeightWithSpacing();
  ImGui::BeginChild("lines", ImVec2(0, -inputHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
  for (auto& [text, tone] : lines_) {
    ImVec4 colour = tone == Tone::Error     ? ImVec4(1.0f, 0.45f, 0.4f, 1)
                    : tone == Tone::Warning ? ImVec4(1.0f, 0.85f, 0.35f, 1)
                    : tone == Tone::Command ? ImVec4(0.55f, 0.8f, 1.0f, 1)
                                            : ImVec4(0.9f, 0.9f, 0.9f, 1);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
  }
  if (scrollToEnd_) ImGui::SetScrollHereY(1.0f);
  scrollToEnd_ = false;
  ImGui::EndChild();
  ImGui::SetNextItemWidth(-1);
  if (focusInput_) ImGui::SetKeyboardFocusHere();
  focusInput_ = false;
  if (ImGui::InputText("##command", input_, sizeof input_,
                       ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory,
                       &OverlayHistory::callback, this)) {
    std::string line = input_;
    input_[0] = '\0';
    if (!line.empty()) {
      addLine("> " + line, Tone::Command);
      history_.push_back(line);
      commands_.push_back(std::move(line));
    }
    historyPos_ = -1;
    focusInput_ = true;
  }
  ImGui::End();
  ImGui::PopFont();
}

}  // namespace engine
