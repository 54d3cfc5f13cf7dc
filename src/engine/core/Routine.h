#pragma once
// Resumable routines on C++20 coroutines. A routine is a member function returning Routine that
// co_awaits waits:
//   Routine BossMgr::CreateDog() { while (true) { co_await WaitSeconds{3}; spawn(); } }
// Waits run on game (scaled) time, so they stand still while the time scale is 0.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <variant>

namespace engine {

class AsyncLoad;
using RoutineId = int;

struct RoutineWait {
  struct None {};
  struct Seconds { double until; };
  struct RealSeconds { double until; };
  struct Frame { long long after; };
  struct EndOfFrame { long long frame; };
  struct Until { std::function<bool()> done; };
  struct Load { std::shared_ptr<AsyncLoad> op; };
  struct Child { RoutineId id; };
  std::variant<None, Seconds, RealSeconds, Frame, EndOfFrame, Until, Load, Child> what;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

// Helpers that the awaitables below use to read the clock without including the world.
double routineGameTime();
double routineRealTime();
long long routineFrameCount();
// Starts a child routine owned by the same component as the parent; returns its id.
RoutineId routineStartChild(Routine child);

template <class W>
struct RoutineAwaiter {
  W wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait.what = wait; }
  void await_resume() const noexcept {}
};

// Waits this many seconds of game time.
struct WaitSeconds {
  float seconds;
  auto operator co_await() const { return RoutineAwaiter<RoutineWait::Seconds>{{routineGameTime() + seconds}}; }
};
// Waits this many seconds of unscaled time.
struct WaitRealSeconds {
  float seconds;
  auto operator co_await() const { return RoutineAwaiter<RoutineWait::RealSeconds>{{routineRealTime() + seconds}}; }
};
// Resumes on the next frame.
struct NextFrame {
  auto operator co_await() const { return RoutineAwaiter<RoutineWait::Frame>{{routineFrameCount()}}; }
};
// Resumes at the end of this frame, after the after-frame callbacks and the drawing (a wait
// that starts there resumes at the end of the next frame).
struct WaitEndOfFrame {
  auto operator co_await() const { return RoutineAwaiter<RoutineWait::EndOfFrame>{{routineFrameCount()}}; }
};
// Awaitables that carry more than numbers park their wait here while the co_await expression
// is evaluated, so the awaitable itself stays trivially destructible. (GCC 12 mishandles
// temporaries with destructors inside co_await expressions.)
RoutineWait& routinePendingWait();

struct PendingAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(routinePendingWait()); }
  void await_resume() const noexcept {}
};

// Resumes on the first frame at which the condition holds.
struct WaitUntil {
  template <class F>
  explicit WaitUntil(const F& done) {
    routinePendingWait().what = RoutineWait::Until{std::function<bool()>(done)};
  }
  PendingAwaiter operator co_await() const { return {}; }
};
// Resumes when a background scene load has finished.
struct WaitLoad {
  explicit WaitLoad(const std::shared_ptr<AsyncLoad>& op) { routinePendingWait().what = RoutineWait::Load{op}; }
  PendingAwaiter operator co_await() const { return {}; }
};
// Runs another routine and resumes when it has finished. The child starts when this is made,
// so the awaitable itself holds only an id.
struct WaitRoutine {
  RoutineId id;
  explicit WaitRoutine(Routine child) : id(routineStartChild(std::move(child))) {}
  auto operator co_await() const { return RoutineAwaiter<RoutineWait::Child>{{id}}; }
};

}  // namespace engine
