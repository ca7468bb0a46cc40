/*
 * Runs coroutines over frames and calls functions after a delay, both tied to an owning component.
 * Starting a routine runs it at once up to its first co_await. That await records what it waits
 * for in the promise, and the scheduler copies the record into a compact list that the fixed-tick,
 * frame and end-of-frame passes scan to decide whom to resume. Ended routines and cancelled calls
 * are first marked, then taken out once a pass is over, so indices stay valid while user code runs
 * inside the loops.
 */
#include "engine/routine/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/app/Time.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Waits land on frames: a wait that ends within this much of a frame start resumes there.
constexpr double kTimeTolerance = 1e-5;
}  // namespace

// ----------------------------------------------------------------------------------------
// Routine / RoutineRef

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // A handle still held here was never given to the scheduler, which takes it with
        // Release(), so its frame would leak if not destroyed.
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();  // never started
}

// True also for a routine that is suspended in a wait. An expired reference counts as not running.
bool RoutineRef::IsRunning() const {
    auto s = s_.lock();
    return s && !s->done;
}

// Rethrows to learn the exception's type, then swallows it. The coroutine goes on to its final
// suspension, so Resume sees done() and finishes that routine while the others carry on.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

using Suspend = Routine::promise_type::Suspend;

// The awaits only fill in the promise; Resume passes it to NoteWait after the coroutine has
// suspended. waitFrame is the frame the wait began in, which keeps RunFrame from resuming it
// within that same frame.
Suspend Routine::promise_type::await_transform(WaitForNextFrame) {
    wait = WaitKind::NextFrame;
    waitFrame = Time::frameCount();
    return {};
}
Suspend Routine::promise_type::await_transform(WaitForEndOfFrame) {
    wait = WaitKind::EndOfFrame;
    waitFrame = Time::frameCount();
    return {};
}
Suspend Routine::promise_type::await_transform(WaitForFixedUpdate) {
    wait = WaitKind::FixedTick;
    // waitFrame holds a fixed-tick count here, not a frame number; RunFixedTick compares it with
    // the same counter.
    waitFrame = Time::fixedTickCount();
    return {};
}
Suspend Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::Seconds;
    // Zero or negative seconds still wait for the next frame, because RunFrame also requires a
    // later frame than waitFrame.
    wakeTime = Time::time() + double(w.seconds);
    waitFrame = Time::frameCount();
    return {};
}
Suspend Routine::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Until;
    condition = std::move(w.condition);
    waitFrame = Time::frameCount();
    return {};
}
Suspend Routine::promise_type::await_transform(WaitWhile w) {
    wait = WaitKind::While;
    condition = std::move(w.condition);
    waitFrame = Time::frameCount();
    return {};
}
Suspend Routine::promise_type::await_transform(const RoutineRef& r) {
    wait = WaitKind::Routine;
    // If the routine's state is already gone, child is null and the wait ends on the next frame.
    child = r.Lock();
    waitFrame = Time::frameCount();
    return {};
}
// Awaiting a routine directly starts it under the current routine's owner, nested inside the
// parent's own step. If there is no owner or Start refuses, child stays null and the parent
// continues next frame. Even a child that ends at once costs the parent that frame.
Suspend Routine::promise_type::await_transform(Routine&& r) {
    RoutineScheduler& sch = RoutineScheduler::Get();
    Component* owner = sch.Current() ? sch.Current()->owner : nullptr;
    RoutineRef ref = owner ? sch.Start(owner, std::move(r)) : RoutineRef{};
    wait = WaitKind::Routine;
    child = ref.Lock();
    waitFrame = Time::frameCount();
    return {};
}

// ----------------------------------------------------------------------------------------
// Component's routine entry points

RoutineRef Component::StartRoutine(Routine routine) { return RoutineScheduler::Get().Start(this, std::move(routine)); }
void Component::StopRoutine(const RoutineRef& ref) { RoutineScheduler::Get().Stop(ref); }
void Component::StopAllRoutines() { RoutineScheduler::Get().RemoveOwner(this); }

// ----------------------------------------------------------------------------------------
// RoutineScheduler

RoutineScheduler& RoutineScheduler::Get() {
    static RoutineScheduler s;
    return s;
}

RoutineRef RoutineScheduler::Start(Component* owner, Routine r) {
    if (!r.Valid()) return {};
    // On refusal r still owns the coroutine, so its frame is destroyed unstarted on return.
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy() ||
        owner->gameObject()->isDestroyed()) {
        Log::Warning("a routine cannot start on an inactive object" +
                     (owner && owner->gameObject() ? " (" + owner->gameObject()->name() + ")" : std::string()));
        return {};
    }
    auto s = std::make_shared<RoutineState>();
    s->handle = r.Release();
    s->owner = owner;
    // Must be set before Resume: RemoveOwner skips components without this flag, and the routine's
    // first step may already stop its owner's routines.
    owner->hadRoutine_ = true;
    s->id = nextId_++;
    // slot is the index shared by routines_ and waits_, so it is taken before the push and both
    // lists must grow together.
    s->slot = routines_.size();
    routines_.push_back(s);
    waits_.push_back({WaitKind::None, 0, 0, owner});
    Resume(s);
    return RoutineRef(s);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->done || !s->handle) return;
    // Resumes nest when a routine starts another, so the outer one is restored afterwards.
    RoutineState* prev = current_;
    current_ = s.get();
    // While running is set, Stop and RemoveOwner only request the stop, since a coroutine may be
    // destroyed only when suspended. The NoteWait below also hides it from the passes by noting
    // None.
    s->running = true;
    s->handle.promise().wait = WaitKind::None;
    s->handle.promise().child.reset();
    NoteWait(*s);
    s->handle.resume();
    s->running = false;
    current_ = prev;
    // A stop requested during the step takes effect here, at the first suspension after it.
    if (s->handle.done() || s->stopRequested)
        Finish(s);
    else
        NoteWait(*s);
}

void RoutineScheduler::NoteWait(const RoutineState& s) {
    if (s.slot >= routines_.size() || routines_[s.slot].get() != &s) return;  // the lists were cleared
    Wait& w = waits_[s.slot];
    if (s.done || !s.handle) {
        w.kind = WaitKind::None;
        return;
    }
    const Routine::promise_type& p = s.handle.promise();
    w.kind = s.running ? WaitKind::None : p.wait;
    w.frame = p.waitFrame;
    w.wakeTime = p.wakeTime;
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& s) {
    if (s->done) return;
    // done and the empty handle are set before destroy(), because destructors in the frame can
    // call back into the scheduler; a second Finish then returns early. A parent waiting on this
    // state sees done whether the routine ended or was stopped.
    s->done = true;
    ++finished_;
    NoteWait(*s);
    if (s->handle) {
        Routine::Handle h = s->handle;
        s->handle = {};
        h.destroy();
    }
}

void RoutineScheduler::Stop(const RoutineRef& ref) {
    auto s = ref.Lock();
    if (!s || s->done) return;
    if (s->running)
        s->stopRequested = true;
    else
        Finish(s);
}

void RoutineScheduler::RemoveOwner(const Component* owner) {
    if (owner && !owner->hadRoutine_) return;
    // Finishing a routine can destroy objects whose own routines go too; copy first.
    std::vector<std::shared_ptr<RoutineState>> mine;
    // The owner kept in waits_ is compared first, so the states of other owners' routines are not
    // touched.
    for (size_t i = 0; i < waits_.size(); ++i)
        if (waits_[i].owner == owner && !routines_[i]->done) mine.push_back(routines_[i]);
    for (auto& s : mine) {
        if (s->running)
            s->stopRequested = true;
        else
            Finish(s);
    }
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& s : routines_)
        if (!s->done) ++n;
    return n;
}

// The phases look at every routine but resume few: they read the kept waits (the list only
// grows while they run, and keeps its order), and a routine's state and frame only for one
// that is due or whose wait needs its condition or its child, taking a reference of their own
// only for one they resume.
void RoutineScheduler::RunFixedTick() {
    const int64_t tick = Time::fixedTickCount();
    // Routines started during the pass lie beyond n. They have already run their first step in
    // Start and are looked at in the next pass.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        const Wait& w = waits_[i];
        // Resume gets its own shared_ptr because a routine it runs may start others, and growing
        // routines_ would invalidate a reference to the element.
        if (w.kind == WaitKind::FixedTick && w.frame < tick && !routines_[i]->done) Resume(std::shared_ptr(routines_[i]));
    }
    Compact();
}

void RoutineScheduler::RunFrame() {
    const int64_t frame = Time::frameCount();
    const double now = Time::time();
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        const Wait& w = waits_[i];
        bool go = false;
        switch (w.kind) {
            case WaitKind::NextFrame: go = w.frame < frame; break;
            // With a wakeTime of 2.5, a frame at 2.499995 resumes the routine, since adding the
            // 1e-5 tolerance passes 2.5.
            case WaitKind::Seconds: go = now + kTimeTolerance >= w.wakeTime && w.frame < frame; break;
            case WaitKind::Until:
            case WaitKind::While:
            case WaitKind::Routine: {
                if (w.frame >= frame) break;
                const WaitKind kind = w.kind;  // w may move: a condition can start routines
                // The handle is valid here: Finish notes None for ended routines, so they never
                // reach this case.
                auto& p = routines_[i]->handle.promise();
                // An empty condition makes WaitUntil wait until the routine is stopped, but ends
                // WaitWhile on the next frame.
                if (kind == WaitKind::Until)
                    go = p.condition && p.condition();
                else if (kind == WaitKind::While)
                    go = !(p.condition && p.condition());
                else
                    go = !p.child || p.child->done;
                break;
            }
            default: break;
        }
        if (go && !routines_[i]->done) Resume(std::shared_ptr(routines_[i]));
    }
    Compact();
}

void RoutineScheduler::RunEndOfFrame() {
    const int64_t frame = Time::frameCount();
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        const Wait& w = waits_[i];
        // Unlike RunFrame this accepts the same frame: a wait begun in frame 7 ends at the end of
        // frame 7. A routine that waits again here has had its index passed, so it stays for the
        // next call.
        if (w.kind == WaitKind::EndOfFrame && w.frame <= frame && !routines_[i]->done) Resume(std::shared_ptr(routines_[i]));
    }
    Compact();
}

void RoutineScheduler::Compact() {
    if (current_) return;  // never reshuffle while a routine is on the stack
    if (finished_ == 0) return;  // nothing to take out
    finished_ = 0;
    size_t kept = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i]->done) continue;
        // Closes gaps while keeping the order: with A, ended B and C, C moves from 2 to 1 and its
        // slot follows, or NoteWait would no longer find it.
        if (kept != i) {
            routines_[kept] = std::move(routines_[i]);
            waits_[kept] = waits_[i];
        }
        routines_[kept]->slot = kept;
        ++kept;
    }
    routines_.resize(kept);
    waits_.resize(kept);
}

void RoutineScheduler::Clear() {
    // Works on a copy, as destroying frames can run code that changes routines_.
    auto all = routines_;
    for (auto& s : all) Finish(s);
    routines_.clear();
    waits_.clear();
    finished_ = 0;
}

// ----------------------------------------------------------------------------------------
// DelayedCalls

DelayedCalls& DelayedCalls::Get() {
    static DelayedCalls d;
    return d;
}

uint64_t DelayedCalls::Add(const Component* owner, std::function<void()> fn, float delay, float interval) {
    uint64_t id = nextId_++;
    if (owner) owner->hadDelayedCall_ = true;
    // A negative delay counts as 0. A negative interval means a single call; zero or more repeats.
    entries_.push_back({owner, id, Time::time() + double(std::max(0.0f, delay)), interval, std::move(fn)});
    return id;
}

void DelayedCalls::Cancel(uint64_t id) {
    // Only marks the entry; erasing it here would shift the indices Run is using if a call cancels
    // another.
    for (auto& e : entries_)
        if (e.id == id) e.cancelled = true;
}

void DelayedCalls::RemoveOwner(const Component* owner) {
    // A null owner passes this check and cancels the calls that were added without an owner.
    if (owner && !owner->hadDelayedCall_) return;
    for (auto& e : entries_)
        if (e.owner == owner) e.cancelled = true;
}

bool DelayedCalls::HasOwner(const Component* owner) const {
    for (auto& e : entries_)
        if (e.owner == owner && !e.cancelled) return true;
    return false;
}

void DelayedCalls::Run() {
    const double now = Time::time();
    // Calls added by a running call wait for the next Run, even with no delay.
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        if (entries_[i].cancelled || now + kTimeTolerance < entries_[i].due) continue;
        std::function<void()> fn = entries_[i].fn;  // the call may add entries
        // The entry is updated before fn() so that a call cancelling itself sticks. The next due
        // time counts from the last one, not from now: due 1.0 with interval 0.5, run at 1.2,
        // gives 1.5. An entry fires at most once per Run, so missed intervals are caught up over
        // later ones.
        if (entries_[i].interval < 0)
            entries_[i].cancelled = true;
        else
            entries_[i].due += std::max(double(entries_[i].interval), 1e-6);
        fn();
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.cancelled; }),
                   entries_.end());
}

void DelayedCalls::Clear() { entries_.clear(); }

}  // namespace engine
