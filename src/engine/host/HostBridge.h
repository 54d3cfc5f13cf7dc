#pragma once
// The host activity around the game (on a phone: the app's activity with adverts, service pages
// and dialogs; on the desktop: our own small overlays). The game calls it by method name; its
// answers come back as messages to named objects, delivered on the main thread between frames.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"

namespace engine {

// A host call that did not go through. It travels up to whoever made the call.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostActivity {
 public:
  virtual ~HostActivity() = default;
  // "desktop", "test", ...
  virtual std::string_view kind() const = 0;
  // Runs the named method; throws (anything) when it fails.
  virtual void invoke(std::string_view method) = 0;
  // Once a frame, before the answers are delivered, with the frame's real time.
  virtual void frame(float unscaledDt) {}
};

// Per-world: the attached host activity, the calls into it and the answers out of it. Both
// directions are logged here, so every host exchange shows up in the log the same way.
class HostBridge : public WorldService {
 public:
  explicit HostBridge(World& world);
  ~HostBridge() override;
  static HostBridge& of(World& world) { return world.service<HostBridge>(); }

  void attach(std::unique_ptr<HostActivity> activity);
  HostActivity* activity() const { return activity_.get(); }
  template <class T>
  T* activityAs() const {
    return dynamic_cast<T*>(activity_.get());
  }

  // Calls the host. Without a host, or when the host fails, the failure is logged and thrown
  // as HostError to the caller.
  void call(std::string_view method);

  // An answer from the host: method on the named object, delivered at the start of the next frame.
  void answer(std::string objectName, std::string method, Arg arg = {});
  // Delivers the queued answers now (the frame does it; the console too, between frames).
  void deliverAnswers();
  size_t pendingAnswers() const { return answers_.size(); }

 private:
  struct Answer {
    std::string object, method;
    Arg arg;
  };
  World& world_;
  std::unique_ptr<HostActivity> activity_;
  std::vector<Answer> answers_;
  int hook_ = 0;
};

}  // namespace engine
