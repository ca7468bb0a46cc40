// Stepwise routines as C++20 coroutines, and delayed calls.
//
//   Routine Blink(SpriteRenderer* s) {
//       for (int i = 0; i < 3; ++i) {
//           s->SetAlpha(0);
//           co_await WaitForSeconds(0.1f);
//           s->SetAlpha(1);
//           co_await WaitForNextFrame();
//       }
//   }
//   StartRoutine(Blink(sprite));
//
// A routine runs at once, inside StartRoutine, up to its first wait. It belongs to the
// component that started it and is stopped when that component's object is deactivated or
// destroyed. `other->StartRoutine(...)` runs it on another object's runner.
//
// Waits and when they resume (see the frame order in engine/app/Loop.h):
//   WaitForNextFrame      the routine phase of the next frame
//   WaitForSeconds(s)     the first routine phase at least s seconds of game time later
//   WaitUntil(f)/WaitWhile(f)  checked in every routine phase from the next frame on
//   WaitForEndOfFrame     the end-of-frame phase of this frame
//   WaitForFixedUpdate    after the next fixed tick
//   co_await ref / co_await SubRoutine()   when the other routine has ended, at least one frame later
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/object/GameObject.h"

namespace engine {

enum class WaitKind { None, NextFrame, Seconds, Until, While, EndOfFrame, FixedTick, Routine };

struct RoutineState;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }
    bool Valid() const { return bool(h_); }

private:
    Handle h_{};
};

// A reference to a started routine; does not keep it alive.
class RoutineRef {
public:
    RoutineRef() = default;
    explicit RoutineRef(std::weak_ptr<RoutineState> s) : s_(std::move(s)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    std::shared_ptr<RoutineState> Lock() const { return s_.lock(); }

private:
    std::weak_ptr<RoutineState> s_;
};

struct WaitForNextFrame {};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
};
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
};
struct WaitWhile {
    std::function<bool()> condition;
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
};

struct Routine::promise_type {
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    int64_t waitFrame = 0;
    std::function<bool()> condition;
    std::shared_ptr<RoutineState> child;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct Suspend {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };
    Suspend await_transform(WaitForNextFrame);
    Suspend await_transform(WaitForEndOfFrame);
    Suspend await_transform(WaitForFixedUpdate);
    Suspend await_transform(WaitForSeconds w);
    Suspend await_transform(WaitUntil w);
    Suspend await_transform(WaitWhile w);
    Suspend await_transform(const RoutineRef& r);
    Suspend await_transform(Routine&& r);  // starts it on the same runner and waits for it
};

struct RoutineState {
    Routine::Handle handle{};
    Component* owner = nullptr;
    uint64_t id = 0;
    bool running = false;  // inside resume right now
    bool stopRequested = false;
    bool done = false;
    size_t slot = 0;  // its place in the scheduler's lists while it is in them
};

// All routines of the current run, resumed by the loop's phases.
class RoutineScheduler {
public:
    static RoutineScheduler& Get();

    RoutineRef Start(Component* owner, Routine r);
    void Stop(const RoutineRef& ref);
    void RemoveOwner(const Component* owner);
    size_t Count() const;

    // Loop phases.
    void RunFixedTick();
    void RunFrame();        // next-frame, seconds, until/while and routine waits
    void RunEndOfFrame();
    void Clear();           // drop every routine (scene teardown, tests)

    RoutineState* Current() const { return current_; }

private:
    void Resume(const std::shared_ptr<RoutineState>& s);
    void Finish(const std::shared_ptr<RoutineState>& s);
    void Compact();
    // What a routine waits for, copied from its promise each time it suspends, so the phases
    // pass over the routines that are not due without reading their states and frames.
    struct Wait {
        WaitKind kind = WaitKind::None;  // None while it runs and once it has finished
        int64_t frame = 0;               // the promise's waitFrame
        double wakeTime = 0;
        const Component* owner = nullptr;
    };
    void NoteWait(const RoutineState& s);
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::vector<Wait> waits_;  // waits_[i] is routines_[i]'s
    size_t finished_ = 0;  // routines finished since the list was last compacted
    RoutineState* current_ = nullptr;
    uint64_t nextId_ = 1;
};

// Calls after a delay, owned by a component; they keep running while its object is inactive.
class DelayedCalls {
public:
    static DelayedCalls& Get();
    uint64_t Add(const Component* owner, std::function<void()> fn, float delay, float interval);
    void Cancel(uint64_t id);
    void RemoveOwner(const Component* owner);
    bool HasOwner(const Component* owner) const;
    void Run();  // called by the loop in the routine phase
    void Clear();

private:
    struct Entry {
        const Component* owner;
        uint64_t id;
        double due;
        float interval;  // < 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };
    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
};

}  // namespace engine
