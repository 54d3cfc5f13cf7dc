/*
 * Turns SDL events into edits of a command line and queues finished lines until the owner collects
 * them with takeCommands(). Log messages and answers come in through addLine() whether the console
 * is open or closed, so earlier output is there when it opens. handle() only changes state; draw()
 * later paints that state and uses up the pending scroll requests. draw() has to run inside an
 * ImGui frame that the GuiLayer has begun.
 */
#include "engine/platform/ConsoleOverlay.h"

#include <SDL.h>
#include <imgui.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/GuiLayer.h"

namespace engine {

// The sink captures this, so every log line from here on reaches addLine() with its level turned
// into a tone; levels other than Error and Warning become Normal.
ConsoleOverlay::ConsoleOverlay(GuiLayer& gui) : gui_(gui) {
  logSink_ = Log::addSink([this](const LogLine& l) {
    addLine(l.text, l.level == LogLevel::Error ? Tone::Error : l.level == LogLevel::Warning ? Tone::Warning : Tone::Normal);
  });
}

// Without this the log would go on calling a lambda that points at a destroyed overlay.
ConsoleOverlay::~ConsoleOverlay() { Log::removeSink(logSink_); }

// Opening asks for a jump to the newest line. Setting the state it already has returns early, so
// the scroll position stays as it was.
void ConsoleOverlay::setOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  scrollToEnd_ = open;
}

void ConsoleOverlay::addLine(std::string text, Tone tone) {
  gui_.requestGlyphs(text);
  lines_.emplace_back(std::move(text), tone);
  while (lines_.size() > kMaxLines) lines_.pop_front();
  scrollToEnd_ = true;
}

// The swap leaves the queue empty before the caller runs anything, so lines entered while those
// commands run wait for the next call.
std::vector<std::string> ConsoleOverlay::takeCommands() {
  std::vector<std::string> out;
  out.swap(commands_);
  return out;
}

void ConsoleOverlay::enter(std::string line) {
  // Empty lines and lines of spaces alone are dropped here, so they never reach the caller as
  // commands.
  if (line.find_first_not_of(' ') == std::string::npos) return;
  commands_.push_back(std::move(line));
}

bool ConsoleOverlay::handleKey(const SDL_Event& e) {
  // Key repeats count: a held Backspace or arrow keeps going.
  if (e.type != SDL_KEYDOWN) return true;
  const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
  using Edit = ConsoleLine::Edit;
  switch (e.key.keysym.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: enter(line_.enter()); break;
    case SDL_SCANCODE_BACKSPACE: line_.edit(Edit::Backspace); break;
    case SDL_SCANCODE_DELETE: line_.edit(Edit::Delete); break;
    case SDL_SCANCODE_LEFT: line_.edit(Edit::Left); break;
    case SDL_SCANCODE_RIGHT: line_.edit(Edit::Right); break;
    case SDL_SCANCODE_HOME: line_.edit(Edit::Home); break;
    case SDL_SCANCODE_END: line_.edit(Edit::End); break;
    case SDL_SCANCODE_UP: line_.edit(Edit::HistoryUp); break;
    case SDL_SCANCODE_DOWN: line_.edit(Edit::HistoryDown); break;
    case SDL_SCANCODE_ESCAPE: line_.edit(Edit::Clear); break;
    // Presses add up until the next draw, so two Page Ups between frames scroll two pages.
    case SDL_SCANCODE_PAGEUP: pageScroll_ -= 1.0f; break;
    case SDL_SCANCODE_PAGEDOWN: pageScroll_ += 1.0f; break;
    case SDL_SCANCODE_A:
      if (ctrl) line_.edit(Edit::Home);
      break;
    case SDL_SCANCODE_E:
      if (ctrl) line_.edit(Edit::End);
      break;
    case SDL_SCANCODE_U:
      if (ctrl) line_.edit(Edit::Clear);
      break;
    case SDL_SCANCODE_V:
      if (ctrl && SDL_HasClipboardText()) {
        char* clip = SDL_GetClipboardText();
        if (clip) {
          gui_.requestGlyphs(clip);
          line_.insert(clip, entered_);
          SDL_free(clip);
          // The insert hands completed lines back through entered_. They are queued just like
          // lines ended with Return, and the scratch list is then cleared so that none is queued
          // twice.
          for (std::string& l : entered_) enter(std::move(l));
          entered_.clear();
        }
      }
      break;
    default: break;
  }
  // Keys without a binding are consumed too, which keeps them from the game while the console is
  // open.
  return true;
}

bool ConsoleOverlay::handle(const SDL_Event& e) {
  if (!open_) return false;
  // Events arrive between frames, so the right context is selected before its IO is touched.
  ImGui::SetCurrentContext(gui_.context());
  ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return handleKey(e);
    case SDL_TEXTINPUT: {
      // The backquote that opened the overlay arrives as text too; the console never needs it.
      std::string text;
      for (const char* p = e.text.text; *p; ++p)
        if (*p != '`') text += *p;
      if (!text.empty()) {
        gui_.requestGlyphs(text);
        line_.insert(text, entered_);
        for (std::string& l : entered_) enter(std::move(l));
        entered_.clear();
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      return io.WantCaptureMouse;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button >= 1 && e.button.button <= 3) {
        // SDL counts left 1, middle 2, right 3, while ImGui wants left 0, right 1, middle 2.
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

void ConsoleOverlay::drawCommandLine() {
  // Drawn by hand: the line is edited from events, so ImGui only paints it.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImGuiStyle& style = ImGui::GetStyle();
  ImVec2 pos = ImGui::GetCursorScreenPos();
  float w = ImGui::GetContentRegionAvail().x;
  float h = ImGui::GetFrameHeight();
  ImVec2 max(pos.x + w, pos.y + h);
  dl->AddRectFilled(pos, max, ImGui::GetColorU32(ImGuiCol_FrameBg), style.FrameRounding);
  const std::string& text = line_.text();
  const char* begin = text.c_str();
  float caret = ImGui::CalcTextSize(begin, begin + line_.cursor()).x;
  // Long lines slide left so the cursor stays in view.
  float room = w - style.FramePadding.x * 2 - 2;
  // With w 400 and padding 4, room is 390. A caret at 450 shifts the text by 60, which puts the
  // caret 394 from the left edge, just inside the box.
  float shift = caret > room ? caret - room : 0.0f;
  ImVec2 at(pos.x + style.FramePadding.x - shift, pos.y + style.FramePadding.y);
  dl->PushClipRect(pos, max, true);
  dl->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), begin, begin + text.size());
  // A steady caret for half of each second.
  if (std::fmod(ImGui::GetTime(), 1.0) < 0.5)
    dl->AddLine(ImVec2(at.x + caret, at.y), ImVec2(at.x + caret, at.y + ImGui::GetFontSize()),
                ImGui::GetColorU32(ImGuiCol_Text), 1.0f);
  dl->PopClipRect();
  // Draw list calls take up no layout space, so an empty item of the same size claims it.
  ImGui::Dummy(ImVec2(w, h));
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
  // A negative height means all but that much, which leaves one row under the log for the command
  // line.
  ImGui::BeginChild("lines", ImVec2(0, -inputHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
  for (auto& [text, tone] : lines_) {
    ImVec4 colour = tone == Tone::Error     ? ImVec4(1.0f, 0.45f, 0.4f, 1)
                    : tone == Tone::Warning ? ImVec4(1.0f, 0.85f, 0.35f, 1)
                    : tone == Tone::Command ? ImVec4(0.55f, 0.8f, 1.0f, 1)
                                            : ImVec4(0.9f, 0.9f, 0.9f, 1);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // Unformatted, so a percent sign in a log line is printed as it is.
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
  }
  if (pageScroll_ != 0.0f) {
    // Nine tenths of the height keeps some lines in sight for context: a 300 pixel view moves 270.
    // Paging wins over following new output in the same frame.
    ImGui::SetScrollY(ImGui::GetScrollY() + pageScroll_ * ImGui::GetWindowHeight() * 0.9f);
    pageScroll_ = 0.0f;
  } else if (scrollToEnd_) {
    // This aligns the current layout position with the bottom of the view, so it has to come after
    // the last line is laid out.
    ImGui::SetScrollHereY(1.0f);
  }
  scrollToEnd_ = false;
  ImGui::EndChild();
  drawCommandLine();
  ImGui::End();
  ImGui::PopFont();
}

}  // namespace engine
