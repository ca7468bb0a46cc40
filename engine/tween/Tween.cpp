#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace engine {
namespace {

// A part ends on the first frame whose time reaches its end minus this tolerance.
constexpr double kEps = 1e-4;
constexpr uint32_t kChunkBits = 8;
constexpr uint32_t kChunk = 1u << kChunkBits;
constexpr int kDefaultTweens = 500;
constexpr int kDefaultSequences = 100;

struct V4 {
    float v[4] = {0, 0, 0, 0};
};
V4 Of(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
V4 Of(Color c) { return {{c.r, c.g, c.b, c.a}}; }
V4 Of(float f) { return {{f, 0, 0, 0}}; }
Vec3 AsVec3(const V4& a) { return {a.v[0], a.v[1], a.v[2]}; }
Color AsColor(const V4& a) { return {a.v[0], a.v[1], a.v[2], a.v[3]}; }
V4 Sub(const V4& a, const V4& b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
V4 Add(const V4& a, const V4& b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
V4 Mul(const V4& a, float s) { return {{a.v[0] * s, a.v[1] * s, a.v[2] * s, a.v[3] * s}}; }

enum class Kind : uint8_t {
    Empty, LocalPos, WorldPos, Scale, RotZ, Float, Col, Alpha,
    Jump, JumpLocal, ShakePos, ShakeRot, ShakeScale, Path, PathLocal, Seq,
};
enum class State : uint8_t { Free, Alive, Dead };

// floor((t + kEps) / d) for d > 0: the pass of a timeline of length d that time t falls in. On
// the first pass the division is left out: for 0 <= x < d the rounded x / d stays below 1, so
// the result is the same to the bit.
double PassOf(double t, double d) {
    const double x = t + kEps;
    return (x >= 0.0 && x < d) ? 0.0 : std::floor(x / d);
}

// Asks for a record's first two cache lines ahead of use: the update walks records spread over
// the pool, and most of its time went into waiting for each one's first line.
inline void PrefetchRecord(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
    __builtin_prefetch(static_cast<const char*>(p) + 64);
#else
    (void)p;
#endif
}

bool IsVec3Kind(Kind k) { return k == Kind::LocalPos || k == Kind::WorldPos || k == Kind::Scale; }
bool IsShake(Kind k) { return k == Kind::ShakePos || k == Kind::ShakeRot || k == Kind::ShakeScale; }

// One part of a sequence. The walk over the parts reads the start, the slot and the done flag
// of each; the callback, which few parts have, is kept out of line, so a sequence's parts lie
// close together.
struct Child {
    double start = 0;
    uint32_t node = 0;  // slot + 1; 0: a callback
    bool done = false;  // in the current loop of the sequence
    std::unique_ptr<std::function<void()>> cb;
};

static_assert(sizeof(Child) <= 24, "four parts to a cache line and a half");

Child PartChild(uint32_t node, double start) { return Child{start, node, false, nullptr}; }
Child CallbackChild(double start, std::function<void()> fn) {
    return Child{start, 0, false, fn ? std::make_unique<std::function<void()>>(std::move(fn)) : nullptr};
}

// One pooled tween or sequence. The fields the per-frame update reads for every live record
// (state, timing, flags, the link check, a sequence's idle mark) come first and fill the first
// cache line; what a running tween reads comes next, then what a running sequence reads;
// callbacks, shakes, paths and the target chain lie after them.
struct alignas(64) Node {
    // --- first cache line: what Update reads for every record ---
    uint32_t gen = 1;
    State state = State::Free;
    Kind kind = Kind::Empty;
    LoopType loopType = LoopType::Restart;
    bool paused = false;
    bool started = false;  // start values read
    bool listed = false;  // in the engine's active or pending list
    bool fresh = false;   // not yet seen by an update
    bool sorted = false;  // sequence parts sorted by start
    bool completing = false;   // inside CompleteNode: a nested complete does nothing
    bool hasOnUpdate = false;  // onUpdate is set (read here instead of the function object)
    int loops = 1;
    float delay = 0;
    uint32_t epoch = 0;   // bumped by Restart / ChangeEndValue
    uint32_t parent = 0;  // owning sequence slot + 1
    double elapsed = 0;
    // The HandleStamp at which this node's links (and those of its parts) were last found
    // alive; while the stamp stays there, they still are. 0: not known.
    uint64_t linksChecked = 0;
    // A top-level sequence whose parts are done up to one that has not started yet does nothing
    // on a frame while its time stays in its first pass and before that part's start. idleLength
    // (> 0 when known) is then the sequence's length and idleBelow that start minus the
    // tolerance (infinity when every part is done), so the update can leave the rest of the
    // record and the parts unread. See SequenceIdleAt.
    double idleLength = 0;
    double idleBelow = 0;
    // --- second cache line: what a running tween reads ---
    Transform* tr = nullptr;
    V4 from, to, change;
    float duration = 0;
    Ease ease = Ease::OutQuad;
    uint8_t mask = 7;  // components of a Vec3 property that the tween drives
    bool relative = false;
    bool additive = false;
    // --- third cache line: what a running sequence reads, and the link ---
    std::vector<Child> children;
    double seqDuration = 0;
    int64_t seqLoop = 0;
    double lastStart = 0;
    uint32_t firstOpen = 0;  // parts before it are done in the current loop
    ObjectHandle link{};
    // --- the rest ---
    int64_t bornFrame = 0;
    const void* target = nullptr;
    V4 last;
    uint64_t serial = 0;
    // The other records with the same target (slot + 1; 0: none), so a kill by target finds
    // its records without a search.
    uint32_t prevByTarget = 0, nextByTarget = 0;
    // jump
    float height = 0;
    int jumps = 1;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    // What only some kinds use, each on lines of its own, so that recycling a record clears only
    // what its kind may have set (see Reset).
    // getter / setter targets
    std::function<float()> getF;
    std::function<void(float)> setF;
    std::function<Color()> getC;
    std::function<void(Color)> setC;
    // path
    std::vector<Vec3> path;
    std::vector<float> pathLen;
    int resolution = 10;
    // shake
    bool fadeOut = true;
    V4 strength;
    int vibrato = 10;
    int shakeCount = 2;
    float randomness = 90;
    int shakeSeg = -1;  // also set to -1 on a rewind of any tween
    float shakeAngle = 0;
    V4 shakeA, shakeB;

    // Back to a free record. The fields of the getter, path and shake kinds are set only for
    // records of those kinds, so only those clear them (a record's kind is set at its creation
    // and kept until here); the others leave those lines untouched.
    void Reset() {
        const Kind was = kind;
        state = State::Free;
        linksChecked = 0;
        kind = Kind::Empty;
        ease = Ease::OutQuad;
        loopType = LoopType::Restart;
        mask = 7;
        paused = started = relative = additive = listed = fresh = sorted = false;
        completing = false;
        hasOnUpdate = false;
        idleLength = idleBelow = 0;
        loops = 1;
        duration = delay = 0;
        elapsed = 0;
        bornFrame = 0;
        serial = 0;
        epoch = 0;
        parent = 0;
        target = nullptr;
        link = {};
        tr = nullptr;
        prevByTarget = nextByTarget = 0;
        from = to = change = last = V4{};
        height = 0;
        jumps = 1;
        onComplete = nullptr;
        onUpdate = nullptr;
        children.clear();
        seqDuration = lastStart = 0;
        seqLoop = 0;
        firstOpen = 0;
        if (was == Kind::Float) {
            getF = nullptr;
            setF = nullptr;
        }
        if (was == Kind::Col || was == Kind::Alpha) {
            getC = nullptr;
            setC = nullptr;
        }
        if (was == Kind::Path || was == Kind::PathLocal) {
            path.clear();
            pathLen.clear();
            resolution = 10;
        }
        if (was == Kind::ShakePos || was == Kind::ShakeRot || was == Kind::ShakeScale) {
            fadeOut = true;
            strength = shakeA = shakeB = V4{};
            vibrato = 10;
            shakeCount = 2;
            randomness = 90;
            shakeSeg = -1;
            shakeAngle = 0;
        }
    }
};

// The layout above is what the update's speed rests on. The records hold library types, for
// which offsetof is only conditionally supported; GCC and Clang support it.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Node, idleBelow) + sizeof(double) <= 64, "what the update reads fills the first line");
static_assert(offsetof(Node, tr) == 64 && offsetof(Node, additive) < 128, "a running tween reads the second line");
static_assert(offsetof(Node, children) == 128, "a running sequence reads the third line");
#pragma GCC diagnostic pop
#endif

void BumpGen(Node& n) {
    ++n.gen;
    if (n.gen == 0) n.gen = 1;
}

// Key -> first record of a chain (slot + 1), open addressing with linear probing. Heads are
// never 0, so 0 marks an empty entry.
template <class Key, class Hash>
class HeadTable {
public:
    uint32_t Find(const Key& k) const {
        if (count_ == 0) return 0;
        for (size_t i = Home(k);; i = (i + 1) & mask_) {
            if (entries_[i].head == 0) return 0;
            if (entries_[i].key == k) return entries_[i].head;
        }
    }
    // Sets the head of k's chain (0 removes the key).
    void Set(const Key& k, uint32_t head) {
        if (head == 0) {
            Erase(k);
            return;
        }
        if ((count_ + 1) * 2 > entries_.size()) Grow();
        size_t i = Home(k);
        while (entries_[i].head != 0 && !(entries_[i].key == k)) i = (i + 1) & mask_;
        if (entries_[i].head == 0) ++count_;
        entries_[i] = Entry{k, head};
    }
    void Clear() {
        for (Entry& e : entries_) e = Entry{};
        count_ = 0;
    }

private:
    struct Entry {
        Key key{};
        uint32_t head = 0;
    };
    size_t Home(const Key& k) const { return size_t(Hash{}(k)) & mask_; }
    void Erase(const Key& k) {
        if (count_ == 0) return;
        size_t i = Home(k);
        while (entries_[i].head != 0 && !(entries_[i].key == k)) i = (i + 1) & mask_;
        if (entries_[i].head == 0) return;
        --count_;
        // Shift later entries of the probe run back into the hole, so lookups need no tombstones.
        for (size_t j = (i + 1) & mask_; entries_[j].head != 0; j = (j + 1) & mask_) {
            const size_t home = Home(entries_[j].key);
            // Entry j may fill the hole at i unless its home lies cyclically in (i, j].
            const bool homeBetween = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (homeBetween) continue;
            entries_[i] = entries_[j];
            i = j;
        }
        entries_[i] = Entry{};
    }
    void Grow() {
        std::vector<Entry> old;
        old.swap(entries_);
        entries_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
        mask_ = entries_.size() - 1;
        count_ = 0;
        for (const Entry& e : old)
            if (e.head != 0) Set(e.key, e.head);
    }
    std::vector<Entry> entries_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

struct PointerHash {
    size_t operator()(const void* p) const {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull) >> 20);
    }
};

}  // namespace

struct TweenEngine::Impl {
    std::vector<std::unique_ptr<Node[]>> chunks;
    uint32_t slotCount = 0;
    std::vector<uint32_t> freeList;
    std::vector<uint32_t> active;
    std::vector<uint32_t> pending;
    int liveTweens = 0, liveSeqs = 0;
    int capTweens = kDefaultTweens, capSeqs = kDefaultSequences;
    bool warnedTweens = false, warnedSeqs = false;
    int busy = 0;  // > 0 while callbacks may run: nothing is recycled then
    uint64_t nextSerial = 1;
    // Every record that is not free and has a target, chained by its target.
    HeadTable<const void*, PointerHash> byTarget;

    struct Busy {
        Impl& impl;
        explicit Busy(Impl& i) : impl(i) { ++impl.busy; }
        ~Busy() { --impl.busy; }
    };

    Node& At(uint32_t i) { return chunks[i >> kChunkBits][i & (kChunk - 1)]; }
    Node* Get(uint32_t index, uint32_t gen) {
        if (gen == 0 || index >= slotCount) return nullptr;
        Node& n = At(index);
        return (n.gen == gen && n.state == State::Alive) ? &n : nullptr;
    }

    void EnsureSlots(uint32_t want) {
        while (slotCount < want) {
            chunks.push_back(std::make_unique<Node[]>(kChunk));
            uint32_t base = slotCount;
            slotCount += kChunk;
            freeList.reserve(slotCount);
            for (uint32_t k = kChunk; k-- > 0;) freeList.push_back(base + k);
        }
    }

    uint32_t Allocate(bool seq) {
        if (slotCount == 0) EnsureSlots(uint32_t(capTweens + capSeqs));
        if (freeList.empty()) EnsureSlots(slotCount + kChunk);
        uint32_t idx = freeList.back();
        freeList.pop_back();
        Node& n = At(idx);
        n.state = State::Alive;
        n.kind = seq ? Kind::Seq : Kind::Empty;
        n.serial = nextSerial++;
        n.bornFrame = Time::frameCount();
        n.fresh = true;
        n.listed = true;
        pending.push_back(idx);
        if (seq) {
            if (++liveSeqs > capSeqs && !warnedSeqs) {
                warnedSeqs = true;
                Log::Warning("tween: more than " + std::to_string(capSeqs) + " live sequences, the pool grows");
            }
        } else if (++liveTweens > capTweens && !warnedTweens) {
            warnedTweens = true;
            Log::Warning("tween: more than " + std::to_string(capTweens) + " live tweens, the pool grows");
        }
        return idx;
    }

    void MarkDead(Node& n) {
        if (n.state != State::Alive) return;
        n.state = State::Dead;
        BumpGen(n);
        if (n.kind == Kind::Seq)
            for (Child& c : n.children)
                if (c.node) MarkDead(At(c.node - 1));
    }

    void Release(uint32_t idx) {
        Node& n = At(idx);
        if (n.kind == Kind::Seq) {
            for (Child& c : n.children) {
                if (!c.node) continue;
                Node& ch = At(c.node - 1);
                ch.parent = 0;
                MarkDead(ch);
                if (!ch.listed) Release(c.node - 1);
            }
            --liveSeqs;
        } else {
            --liveTweens;
        }
        SetTarget(idx, nullptr);
        n.Reset();
        freeList.push_back(idx);
    }

    // --- the chains by target ------------------------------------------------------------

    template <class Key, class Table>
    void Chain(Table& table, const Key& key, uint32_t idx, uint32_t Node::*prev, uint32_t Node::*next) {
        Node& n = At(idx);
        const uint32_t head = table.Find(key);
        n.*prev = 0;
        n.*next = head;
        if (head) At(head - 1).*prev = idx + 1;
        table.Set(key, idx + 1);
    }
    template <class Key, class Table>
    void Unchain(Table& table, const Key& key, uint32_t idx, uint32_t Node::*prev, uint32_t Node::*next) {
        Node& n = At(idx);
        if (n.*prev) At(n.*prev - 1).*next = n.*next;
        else table.Set(key, n.*next);
        if (n.*next) At(n.*next - 1).*prev = n.*prev;
        n.*prev = n.*next = 0;
    }
    void SetTarget(uint32_t idx, const void* target) {
        Node& n = At(idx);
        if (n.target == target) return;
        if (n.target) Unchain(byTarget, n.target, idx, &Node::prevByTarget, &Node::nextByTarget);
        n.target = target;
        if (target) Chain(byTarget, target, idx, &Node::prevByTarget, &Node::nextByTarget);
    }
    void SetLink(uint32_t idx, ObjectHandle link) {
        Node& n = At(idx);
        n.link = link;
        ForgetLinkCheck(n);
    }

    // The top-level record that a chained record belongs to, when it and every sequence
    // above it are alive (what a kill by target would take); else null.
    Node* LiveTop(uint32_t idx) {
        Node* n = &At(idx);
        if (n->state != State::Alive) return nullptr;
        while (n->parent) {
            n = &At(n->parent - 1);
            if (n->state != State::Alive) return nullptr;
        }
        return n->listed ? n : nullptr;
    }

    // Kills silently every top-level record holding a record of the target's chain. Silent
    // kills run no callbacks, so their order does not matter.
    int KillChain(const void* target) {
        Busy b(*this);
        int count = 0;
        for (uint32_t i = byTarget.Find(target); i; i = At(i - 1).nextByTarget)
            if (Node* top = LiveTop(i - 1)) {
                MarkDead(*top);
                ++count;
            }
        return count;
    }

    // The node's links changed: its check, and that of every sequence holding it, is stale.
    void ForgetLinkCheck(Node& n) {
        for (Node* p = &n; p; p = p->parent ? &At(p->parent - 1) : nullptr) p->linksChecked = 0;
    }

    void TryRelease(uint32_t idx) {
        Node& n = At(idx);
        if (n.state == State::Dead && !n.listed && n.parent == 0) Release(idx);
    }

    // --- targets -----------------------------------------------------------------------

    static bool LinkAlive(const ObjectHandle& h) {
        return h.generation == 0 || h.Get() != nullptr;  // Get answers no for an object pending destruction
    }
    bool LinksAlive(Node& n) {
        const uint64_t stamp = HandleStamp();
        if (n.linksChecked == stamp) return true;
        if (!LinkAlive(n.link)) return false;
        if (n.kind == Kind::Seq)
            for (Child& c : n.children)
                if (c.node) {
                    Node& ch = At(c.node - 1);
                    if (ch.state == State::Alive && !LinksAlive(ch)) return false;
                }
        n.linksChecked = stamp;
        return true;
    }
    // The node's own link (not its parts').
    static bool OwnLinkAlive(const Node& n) { return n.linksChecked == HandleStamp() || LinkAlive(n.link); }
    static Transform* T(Node& n) { return (n.tr && OwnLinkAlive(n)) ? n.tr : nullptr; }

    static V4 Read(Node& n) {
        switch (n.kind) {
            case Kind::LocalPos:
            case Kind::JumpLocal:
            case Kind::ShakePos:
            case Kind::PathLocal:
                if (Transform* t = T(n)) return Of(t->localPosition());
                break;
            case Kind::WorldPos:
            case Kind::Jump:
            case Kind::Path:
                if (Transform* t = T(n)) return Of(t->position());
                break;
            case Kind::Scale:
            case Kind::ShakeScale:
                if (Transform* t = T(n)) return Of(t->localScale());
                break;
            case Kind::RotZ:
            case Kind::ShakeRot:
                if (Transform* t = T(n)) return Of(t->localRotationZ());
                break;
            case Kind::Float:
                if (n.getF && OwnLinkAlive(n)) return Of(n.getF());
                break;
            case Kind::Col:
                if (n.getC && OwnLinkAlive(n)) return Of(n.getC());
                break;
            case Kind::Alpha:
                if (n.getC && OwnLinkAlive(n)) return Of(n.getC().a);
                break;
            default: break;
        }
        return {};
    }

    static void Write(Node& n, const V4& val) {
        switch (n.kind) {
            case Kind::LocalPos:
            case Kind::WorldPos:
            case Kind::Scale: {
                Transform* t = T(n);
                if (!t) return;
                Vec3 v = AsVec3(val);
                if (n.mask != 7) {
                    Vec3 cur = n.kind == Kind::LocalPos ? t->localPosition()
                               : n.kind == Kind::WorldPos ? t->position() : t->localScale();
                    if (n.mask & 1) cur.x = v.x;
                    if (n.mask & 2) cur.y = v.y;
                    if (n.mask & 4) cur.z = v.z;
                    v = cur;
                }
                if (n.kind == Kind::LocalPos) t->SetLocalPosition(v);
                else if (n.kind == Kind::WorldPos) t->SetPosition(v);
                else t->SetLocalScale(v);
                return;
            }
            case Kind::JumpLocal:
            case Kind::ShakePos:
            case Kind::PathLocal:
                if (Transform* t = T(n)) t->SetLocalPosition(AsVec3(val));
                return;
            case Kind::Jump:
            case Kind::Path:
                if (Transform* t = T(n)) t->SetPosition(AsVec3(val));
                return;
            case Kind::ShakeScale:
                if (Transform* t = T(n)) t->SetLocalScale(AsVec3(val));
                return;
            case Kind::RotZ:
            case Kind::ShakeRot:
                if (Transform* t = T(n)) t->SetLocalRotationZ(val.v[0]);
                return;
            case Kind::Float:
                if (n.setF && OwnLinkAlive(n)) n.setF(val.v[0]);
                return;
            case Kind::Col:
                if (n.setC && OwnLinkAlive(n)) n.setC(AsColor(val));
                return;
            case Kind::Alpha:
                if (n.setC && n.getC && OwnLinkAlive(n)) {
                    Color c = n.getC();
                    c.a = val.v[0];
                    n.setC(c);
                }
                return;
            default: return;
        }
    }

    // --- paths and shakes --------------------------------------------------------------

    static Vec3 CatmullRom(const std::vector<Vec3>& p, size_t seg, float u) {
        size_t n = p.size();
        Vec3 p1 = p[seg], p2 = p[seg + 1];
        Vec3 p0 = seg == 0 ? p1 * 2.0f - p2 : p[seg - 1];
        Vec3 p3 = seg + 2 < n ? p[seg + 2] : p2 * 2.0f - p1;
        float u2 = u * u, u3 = u2 * u;
        return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
                (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
               0.5f;
    }

    static void BuildPath(Node& n) {
        n.pathLen.clear();
        if (n.path.size() < 2) return;
        size_t segs = n.path.size() - 1;
        int res = std::max(1, n.resolution);
        n.pathLen.reserve(segs * size_t(res) + 1);
        n.pathLen.push_back(0);
        Vec3 prev = n.path[0];
        for (size_t s = 0; s < segs; ++s)
            for (int j = 1; j <= res; ++j) {
                Vec3 q = CatmullRom(n.path, s, float(j) / float(res));
                n.pathLen.push_back(n.pathLen.back() + Vec3::Distance(prev, q));
                prev = q;
            }
    }

    static Vec3 PathPoint(const Node& n, float e) {
        if (n.path.empty()) return AsVec3(n.from);
        if (e >= 1.0f || n.pathLen.size() < 2) return n.path.back();
        if (e <= 0.0f) return n.path.front();
        float total = n.pathLen.back();
        if (total <= 1e-9f) return n.path.back();
        float want = e * total;
        size_t j = size_t(std::upper_bound(n.pathLen.begin(), n.pathLen.end(), want) - n.pathLen.begin());
        j = std::clamp<size_t>(j, 1, n.pathLen.size() - 1);
        float a = n.pathLen[j - 1], b = n.pathLen[j];
        float f = b > a ? (want - a) / (b - a) : 0.0f;
        int res = std::max(1, n.resolution);
        size_t seg = (j - 1) / size_t(res);
        float u = (float((j - 1) % size_t(res)) + f) / float(res);
        return CatmullRom(n.path, seg, u);
    }

    static V4 ShakePoint(Node& n, int i) {
        if (i >= n.shakeCount) return {};
        if (i > 1) n.shakeAngle += 180.0f + Random::Looks().Range(-n.randomness, n.randomness);
        float mag = n.fadeOut ? 1.0f - float(i) / float(n.shakeCount) : 1.0f;
        float a = n.shakeAngle * kDeg2Rad;
        V4 o;
        if (n.kind == Kind::ShakeRot) {
            o.v[0] = std::cos(a) * n.strength.v[0] * mag;
        } else {
            o.v[0] = std::cos(a) * n.strength.v[0] * mag;
            o.v[1] = std::sin(a) * n.strength.v[1] * mag;
        }
        return o;
    }

    static V4 ShakeOffset(Node& n, float e) {
        if (e >= 1.0f || e <= 0.0f) return {};
        float pos = e * float(n.shakeCount);
        int k = std::min(int(pos), n.shakeCount - 1);
        float u = pos - float(k);
        if (n.shakeSeg < 0 || k < n.shakeSeg) {
            n.shakeSeg = 0;
            n.shakeA = {};
            n.shakeAngle = Random::Looks().Range(0.0f, 360.0f);
            n.shakeB = ShakePoint(n, 1);
        }
        while (n.shakeSeg < k) {
            n.shakeA = n.shakeB;
            ++n.shakeSeg;
            n.shakeB = ShakePoint(n, n.shakeSeg + 1);
        }
        return Add(n.shakeA, Mul(Sub(n.shakeB, n.shakeA), u));
    }

    // --- evaluation --------------------------------------------------------------------

    static void Startup(Node& n) {
        n.started = true;
        if (n.kind == Kind::Empty) return;
        if (n.additive) {
            n.from = {};
            n.change = n.to;
            n.last = {};
            return;
        }
        n.from = Read(n);
        if (IsShake(n.kind)) {
            n.to = n.from;
            n.shakeSeg = -1;
        } else if (n.kind == Kind::Path || n.kind == Kind::PathLocal) {
            n.path.insert(n.path.begin(), AsVec3(n.from));
            BuildPath(n);
            n.to = Of(n.path.back());
        } else {
            for (int a = 0; a < 4; ++a) {
                bool driven = !IsVec3Kind(n.kind) || (n.mask & (1 << a));
                if (!driven) n.to.v[a] = n.from.v[a];
                else if (n.relative) n.to.v[a] += n.from.v[a];
            }
        }
        n.change = Sub(n.to, n.from);
    }

    static void Apply(Node& n, float p) {
        if (n.kind == Kind::Empty) return;
        float e = EaseValue(n.ease, p);
        if (n.additive) {
            V4 offset = e == 1.0f ? n.change : e == 0.0f ? V4{} : Mul(n.change, e);
            V4 delta = Sub(offset, n.last);
            n.last = offset;
            Write(n, Add(Read(n), delta));
            return;
        }
        V4 val;
        if (IsShake(n.kind)) {
            val = Add(n.from, ShakeOffset(n, e));
            if (e >= 1.0f || e <= 0.0f) val = n.from;
        } else if (n.kind == Kind::Path || n.kind == Kind::PathLocal) {
            val = Of(PathPoint(n, e));
        } else {
            val = e == 1.0f ? n.to : e == 0.0f ? n.from : Add(n.from, Mul(n.change, e));
            if ((n.kind == Kind::Jump || n.kind == Kind::JumpLocal) && e != 1.0f && e != 0.0f) {
                float f = e * float(std::max(1, n.jumps));
                f -= std::floor(f);
                val.v[1] += n.height * 4.0f * f * (1.0f - f);
            }
        }
        Write(n, val);
    }

    // Shows the tween at time t after its delay; true when it has completed.
    static bool GotoTween(Node& n, double t) {
        if (!n.started) Startup(n);
        double d = n.duration;
        bool done = false;
        int64_t loop = 0;
        double p = 1;
        if (d <= 0) {
            done = true;
            loop = n.loops > 0 ? n.loops - 1 : 0;
        } else if (n.loops > 0 && t >= d * n.loops - kEps) {
            done = true;
            loop = n.loops - 1;
        } else {
            double k = PassOf(t, d);
            double rem = t - k * d;
            if (k >= 1 && rem < kEps) {
                loop = int64_t(k) - 1;
            } else {
                loop = int64_t(k);
                p = std::clamp(rem / d, 0.0, 1.0);
            }
        }
        if (n.loopType == LoopType::Yoyo && (loop & 1)) p = 1.0 - p;
        Apply(n, float(p));
        if (n.hasOnUpdate) n.onUpdate();
        return done;
    }

    void Rewind(Node& n) {
        if (n.kind == Kind::Seq) {
            for (size_t i = n.children.size(); i-- > 0;) {
                Child& c = n.children[i];
                c.done = false;
                if (!c.node) continue;
                Node& ch = At(c.node - 1);
                if (ch.state == State::Alive && ch.started) Rewind(ch);
            }
            n.seqLoop = 0;
            n.firstOpen = 0;
            n.idleLength = 0;
        } else if (n.started) {
            Apply(n, 0.0f);
            n.shakeSeg = -1;
        }
    }

    void SortParts(Node& s) {
        if (s.sorted) return;
        std::stable_sort(s.children.begin(), s.children.end(),
                         [](const Child& a, const Child& b) { return a.start < b.start; });
        s.sorted = true;
    }

    // Advances the parts of the current loop up to local time `local`.
    void RunSegment(Node& s, double local) {
        // A part stays done until Rewind clears every part (and this mark), so the done ones
        // at the front need not be looked at again.
        size_t first = s.firstOpen;
        while (first < s.children.size() && s.children[first].done) ++first;
        s.firstOpen = uint32_t(first);
        for (size_t i = first; i < s.children.size(); ++i) {
            Child& c = s.children[i];
            if (i + 1 < s.children.size() && s.children[i + 1].node)
                PrefetchRecord(&At(s.children[i + 1].node - 1));
            if (c.done) continue;
            if (local < c.start - kEps) break;
            if (!c.node) {
                c.done = true;
                if (c.cb) (*c.cb)();
            } else {
                Node& ch = At(c.node - 1);
                if (ch.state != State::Alive) {
                    c.done = true;
                    continue;
                }
                double lt = local - c.start;
                if (lt < ch.delay - kEps) continue;
                lt = std::max(0.0, lt - ch.delay);
                bool done;
                if (ch.kind == Kind::Seq) {
                    done = GotoSeq(ch, lt);
                    if (ch.state == State::Alive && ch.hasOnUpdate) ch.onUpdate();
                } else {
                    done = GotoTween(ch, lt);
                }
                if (done) {
                    c.done = true;
                    if (ch.state == State::Alive && ch.onComplete) ch.onComplete();
                }
            }
            if (s.state != State::Alive) return;
        }
    }

    void AdvanceTo(Node& s, int64_t loop, double local) {
        while (s.seqLoop < loop) {
            RunSegment(s, s.seqDuration);
            if (s.state != State::Alive) return;
            Rewind(s);
            s.seqLoop = loop;  // Rewind reset it; loops skipped in one step are not replayed
        }
        RunSegment(s, local);
    }

    bool GotoSeq(Node& s, double t) {
        SortParts(s);
        s.started = true;
        double d = s.seqDuration;
        if (d <= kEps) {
            RunSegment(s, d + 1.0);
            return true;
        }
        if (s.loops > 0 && t >= d * s.loops - kEps) {
            AdvanceTo(s, s.loops - 1, d);
            return true;
        }
        double k = PassOf(t, d);
        double rem = t - k * d;
        if (k >= 1 && rem < kEps) AdvanceTo(s, int64_t(k) - 1, d);
        else AdvanceTo(s, int64_t(k), std::max(0.0, rem));
        return false;
    }

    void Finish(Node& n) {
        MarkDead(n);
        auto fn = std::move(n.onComplete);
        n.onComplete = nullptr;
        if (fn) fn();
    }

    // Jumps to the end, fires OnUpdate and OnComplete, and kills.
    void CompleteNode(Node& n) {
        if (n.completing) return;
        Busy b(*this);
        if (!LinksAlive(n)) {
            MarkDead(n);
            return;
        }
        n.completing = true;
        uint32_t epoch = n.epoch;
        if (n.kind == Kind::Seq) {
            SortParts(n);
            n.started = true;
            if (n.seqDuration <= kEps) RunSegment(n, n.seqDuration + 1.0);
            else AdvanceTo(n, n.loops > 0 ? n.loops - 1 : n.seqLoop, n.seqDuration);
            if (n.state == State::Alive && n.hasOnUpdate) n.onUpdate();
        } else {
            if (!n.started) Startup(n);
            bool backAtStart = n.loopType == LoopType::Yoyo && n.loops > 0 && n.loops % 2 == 0;
            Apply(n, backAtStart ? 0.0f : 1.0f);
            if (n.hasOnUpdate) n.onUpdate();
        }
        n.completing = false;
        if (n.state == State::Alive && n.epoch == epoch) Finish(n);
    }

    void KillNode(Node& n, bool complete) {
        if (n.state != State::Alive) return;
        if (complete) CompleteNode(n);
        else MarkDead(n);
    }

    // Whether GotoSeq(s, t) would do nothing, from the idle mark alone. It takes the same
    // branches as GotoSeq: not at the end (t < length - tolerance also holds against the
    // length times any loop count), in the first pass (PassOf gives 0, so the local time is t
    // itself, seqLoop is 0 and no rewind runs), and before the start of the first part that is
    // not done, where the walk over the parts stops without running anything.
    static bool SequenceIdleAt(const Node& s, double t) {
        if (!(s.idleLength > 0) || s.hasOnUpdate) return false;
        const double d = s.idleLength;
        return t >= 0.0 && !(t >= d - kEps) && t + kEps < d && t < s.idleBelow;
    }

    // Marks where a top-level sequence can next do something, from its parts as they are now.
    // The mark stays right while parts only get done: it is dropped by Rewind (which clears
    // them) and by Restart; parts are placed only before the first advance.
    static void MarkSequenceIdle(Node& s) {
        s.idleLength = 0;
        if (s.state != State::Alive || !s.sorted || !(s.seqDuration > kEps)) return;
        size_t j = s.firstOpen;
        while (j < s.children.size() && s.children[j].done) ++j;
        s.idleBelow = j < s.children.size() ? s.children[j].start - kEps : std::numeric_limits<double>::infinity();
        s.idleLength = s.seqDuration;
    }

    // Advances one top-level tween or sequence by dt.
    void Step(Node& n, double dt) {
        n.elapsed += dt;
        if (n.elapsed < n.delay - kEps) return;
        double t = n.elapsed - n.delay;
        uint32_t epoch = n.epoch;
        bool done;
        if (n.kind == Kind::Seq) {
            if (SequenceIdleAt(n, t)) return;  // every part up to the next start is done
            done = GotoSeq(n, t);
            if (n.state == State::Alive && n.hasOnUpdate) n.onUpdate();
            if (!done && n.epoch == epoch) MarkSequenceIdle(n);
        } else {
            done = GotoTween(n, t);
        }
        if (done && n.state == State::Alive && n.epoch == epoch) Finish(n);
    }

    void Update(float dt) {
        if (busy > 0) return;  // an update from inside a callback
        Busy b(*this);
        active.insert(active.end(), pending.begin(), pending.end());
        pending.clear();
        const int64_t frame = Time::frameCount();
        size_t w = 0;
        for (size_t i = 0; i < active.size(); ++i) {
            uint32_t idx = active[i];
            if (i + 2 < active.size()) PrefetchRecord(&At(active[i + 2]));
            Node& n = At(idx);
            if (n.state != State::Alive || n.parent != 0) {
                n.listed = false;
                TryRelease(idx);
                continue;
            }
            active[w++] = idx;
            if (n.fresh) {
                n.fresh = false;
                if (n.bornFrame == frame) continue;
            }
            if (n.paused) continue;
            if (!LinksAlive(n)) MarkDead(n);
            else Step(n, double(dt));
            if (n.state != State::Alive) {
                --w;
                n.listed = false;
                TryRelease(idx);
            }
        }
        active.resize(w);
    }

    void Clear() {
        for (uint32_t i = 0; i < slotCount; ++i) MarkDead(At(i));
        if (busy > 0) return;  // recycled by the next update
        byTarget.Clear();
        for (uint32_t i = 0; i < slotCount; ++i) {
            Node& n = At(i);
            if (n.state != State::Free) n.Reset();
        }
        freeList.clear();
        for (uint32_t k = slotCount; k-- > 0;) freeList.push_back(k);
        active.clear();
        pending.clear();
        liveTweens = liveSeqs = 0;
    }

    // Every top-level tween or sequence that is alive is on the active or the pending list, so
    // a kill by target looks at those (in slot order, as a scan of every slot would) and not
    // at the whole pool.
    std::vector<uint32_t> killScratch;
    template <class Pred>
    int KillWhere(Pred pred, bool complete) {
        Busy b(*this);
        const uint64_t snapshot = nextSerial;
        std::vector<uint32_t> listed;
        listed.swap(killScratch);  // a callback may kill by target again: it gets its own list
        listed.clear();
        listed.insert(listed.end(), active.begin(), active.end());
        listed.insert(listed.end(), pending.begin(), pending.end());
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        int count = 0;
        for (uint32_t i : listed) {
            Node& n = At(i);
            if (n.state != State::Alive || n.parent != 0 || n.serial >= snapshot) continue;
            if (!pred(n)) continue;
            ++count;
            KillNode(n, complete);
        }
        listed.swap(killScratch);
        return count;
    }

    bool HasTarget(Node& n, const void* target) {
        if (n.target == target) return true;
        if (n.kind == Kind::Seq)
            for (Child& c : n.children)
                if (c.node) {
                    Node& ch = At(c.node - 1);
                    if (ch.state == State::Alive && HasTarget(ch, target)) return true;
                }
        return false;
    }
    bool HasLink(Node& n, const ObjectHandle& link) {
        if (n.link == link) return true;
        if (n.kind == Kind::Seq)
            for (Child& c : n.children)
                if (c.node) {
                    Node& ch = At(c.node - 1);
                    if (ch.state == State::Alive && HasLink(ch, link)) return true;
                }
        return false;
    }
};

// --- handles -------------------------------------------------------------------------------

struct TweenAccess {
    static TweenEngine::Impl& E() { return TweenEngine::Instance().impl(); }
    static Node* N(const TweenRef& r) { return E().Get(r.index_, r.gen_); }
    template <class H>
    static H Make(uint32_t idx) {
        H h;
        h.index_ = idx;
        h.gen_ = E().At(idx).gen;
        return h;
    }
    static uint32_t Index(const TweenRef& r) { return r.index_; }
};

namespace {

Node* N(const TweenRef& r) { return TweenAccess::N(r); }
TweenEngine::Impl& E() { return TweenAccess::E(); }

}  // namespace

bool TweenRef::IsValid() const { return N(*this) != nullptr; }
bool TweenRef::IsPlaying() const {
    Node* n = N(*this);
    return n && !n->paused;
}
float TweenRef::Duration() const {
    Node* n = N(*this);
    if (!n) return 0;
    return n->kind == Kind::Seq ? float(n->seqDuration) : n->duration;
}
float TweenRef::Elapsed() const {
    Node* n = N(*this);
    return n ? float(n->elapsed) : 0.0f;
}
void TweenRef::Kill(bool complete) const {
    if (Node* n = N(*this)) E().KillNode(*n, complete);
}
void TweenRef::Pause() const {
    if (Node* n = N(*this); n && n->parent == 0) n->paused = true;
}
void TweenRef::Play() const {
    if (Node* n = N(*this); n && n->parent == 0) n->paused = false;
}
void TweenRef::Restart() const {
    Node* n = N(*this);
    if (!n || n->parent != 0) return;
    auto& e = E();
    TweenEngine::Impl::Busy b(e);
    if (n->started && e.LinksAlive(*n)) e.Rewind(*n);
    n->idleLength = 0;
    n->elapsed = 0;
    n->paused = false;
    ++n->epoch;
}
void TweenRef::SetDelayImpl(float seconds) const {
    if (Node* n = N(*this)) n->delay = std::max(0.0f, seconds);
}
void TweenRef::SetLoopsImpl(int loops, LoopType type) const {
    Node* n = N(*this);
    if (!n) return;
    if (loops == 0) loops = 1;
    if (loops < 0) loops = n->parent ? 1 : -1;
    n->loops = loops;
    n->loopType = type;
}
void TweenRef::OnCompleteImpl(std::function<void()> fn) const {
    if (Node* n = N(*this)) n->onComplete = std::move(fn);
}
void TweenRef::OnUpdateImpl(std::function<void()> fn) const {
    if (Node* n = N(*this)) {
        n->hasOnUpdate = bool(fn);
        n->onUpdate = std::move(fn);
    }
}
void TweenRef::SetLinkImpl(ObjectHandle link) const {
    if (N(*this)) E().SetLink(index_, link);
}
void TweenRef::SetTargetImpl(const void* target) const {
    if (N(*this)) E().SetTarget(index_, target);
}

Tween& Tween::SetEase(Ease ease) {
    if (Node* n = N(*this); n && n->kind != Kind::Seq) n->ease = ease;
    return *this;
}
Tween& Tween::SetRelative(bool relative) {
    if (Node* n = N(*this); n && !n->started) n->relative = relative;
    return *this;
}

namespace {

bool CanChangeEnd(Kind k) {
    return IsVec3Kind(k) || k == Kind::RotZ || k == Kind::Float || k == Kind::Col || k == Kind::Alpha;
}

void ChangeEnd(Node& n, const V4& end, bool snapStart) {
    auto& e = E();
    TweenEngine::Impl::Busy b(e);
    if (n.additive) {
        n.to = end;
        n.from = {};
        n.change = end;
        n.last = {};
    } else {
        V4 cur = TweenEngine::Impl::Read(n);
        if (snapStart || !n.started) n.from = cur;
        n.to = end;
        for (int a = 0; a < 4; ++a)
            if (IsVec3Kind(n.kind) && !(n.mask & (1 << a))) n.to.v[a] = n.from.v[a];
        n.change = Sub(n.to, n.from);
    }
    n.relative = false;
    n.started = true;
    n.elapsed = n.delay;
    ++n.epoch;
}

}  // namespace

Tween& Tween::ChangeEndValue(float end, bool snapStart) {
    Node* n = N(*this);
    if (!n || !CanChangeEnd(n->kind) || n->kind == Kind::Col) return *this;
    V4 v = IsVec3Kind(n->kind) ? Of(Vec3{end, end, end}) : Of(end);
    ChangeEnd(*n, v, snapStart);
    return *this;
}
Tween& Tween::ChangeEndValue(Vec3 end, bool snapStart) {
    Node* n = N(*this);
    if (!n || !CanChangeEnd(n->kind) || n->kind == Kind::Col || n->kind == Kind::Alpha) return *this;
    ChangeEnd(*n, IsVec3Kind(n->kind) ? Of(end) : Of(end.x), snapStart);
    return *this;
}
Tween& Tween::ChangeEndValue(Color end, bool snapStart) {
    Node* n = N(*this);
    if (!n || (n->kind != Kind::Col && n->kind != Kind::Alpha)) return *this;
    ChangeEnd(*n, n->kind == Kind::Col ? Of(end) : Of(end.a), snapStart);
    return *this;
}

// --- sequences -----------------------------------------------------------------------------

namespace {

Node* OpenSequence(const Sequence& s) {
    Node* n = N(s);
    if (!n || n->kind != Kind::Seq) return nullptr;
    if (n->started) {
        Log::Warning("tween: a sequence takes no new parts once it has started");
        return nullptr;
    }
    return n;
}

void Place(const Sequence& seq, const TweenRef& part, double start) {
    Node* s = OpenSequence(seq);
    Node* c = N(part);
    if (!s || !c || c == s || c->parent != 0 || c->started || c->elapsed > 0) return;
    auto& e = E();
    for (uint32_t p = s->parent; p; p = e.At(p - 1).parent)
        if (&e.At(p - 1) == c) return;  // would nest a sequence inside itself
    if (c->loops < 0) c->loops = 1;
    double len = c->delay + (c->kind == Kind::Seq ? c->seqDuration : double(c->duration)) * c->loops;
    c->parent = TweenAccess::Index(seq) + 1;
    c->paused = false;
    e.ForgetLinkCheck(*s);  // a new part brings its own links
    s->children.push_back(PartChild(TweenAccess::Index(part) + 1, start));
    s->seqDuration = std::max(s->seqDuration, start + len);
    s->lastStart = start;
    s->sorted = false;
}

}  // namespace

Sequence& Sequence::Append(const TweenRef& t) {
    if (Node* s = N(*this)) Place(*this, t, s->seqDuration);
    return *this;
}
Sequence& Sequence::Join(const TweenRef& t) {
    if (Node* s = N(*this)) Place(*this, t, s->lastStart);
    return *this;
}
Sequence& Sequence::Insert(float atSeconds, const TweenRef& t) {
    Place(*this, t, std::max(0.0f, atSeconds));
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (Node* s = OpenSequence(*this)) s->seqDuration += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (Node* s = OpenSequence(*this)) {
        s->children.push_back(CallbackChild(s->seqDuration, std::move(fn)));
        s->sorted = false;
    }
    return *this;
}
Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
    if (Node* s = OpenSequence(*this)) {
        double at = std::max(0.0f, atSeconds);
        s->children.push_back(CallbackChild(at, std::move(fn)));
        s->seqDuration = std::max(s->seqDuration, at);
        s->sorted = false;
    }
    return *this;
}

// --- factories -----------------------------------------------------------------------------

namespace Tweens {
namespace {

Node& New(uint32_t& idx, Kind kind, Transform* tr, float duration) {
    auto& e = E();
    idx = e.Allocate(false);
    Node& n = e.At(idx);
    n.kind = kind;
    n.duration = std::max(0.0f, duration);
    if (tr) {
        n.tr = tr;
        e.SetTarget(idx, tr);
        e.SetLink(idx, tr->gameObject()->handle());
    }
    return n;
}

Tween Vec3Tween(Kind kind, Transform* tr, Vec3 end, float duration, uint8_t mask, bool additive = false) {
    if (!tr) return {};
    uint32_t idx;
    Node& n = New(idx, kind, tr, duration);
    n.to = Of(end);
    n.mask = mask;
    n.additive = additive;
    return TweenAccess::Make<Tween>(idx);
}

Tween ShakeTween(Kind kind, Transform* tr, float duration, V4 strength, int vibrato, float randomness,
                 bool fadeOut) {
    if (!tr) return {};
    uint32_t idx;
    Node& n = New(idx, kind, tr, duration);
    n.ease = Ease::Linear;
    n.strength = strength;
    n.vibrato = std::max(1, vibrato);
    n.randomness = std::clamp(randomness, 0.0f, 180.0f);
    n.fadeOut = fadeOut;
    n.shakeCount = std::max(2, int(std::lround(double(n.vibrato) * n.duration)));
    return TweenAccess::Make<Tween>(idx);
}

Tween JumpTween(Kind kind, Transform* tr, Vec3 end, float height, int jumps, float duration) {
    if (!tr) return {};
    uint32_t idx;
    Node& n = New(idx, kind, tr, duration);
    n.to = Of(end);
    n.height = height;
    n.jumps = std::max(1, jumps);
    return TweenAccess::Make<Tween>(idx);
}

Tween PathTween(Kind kind, Transform* tr, const std::vector<Vec3>& points, float duration, int resolution) {
    if (!tr) return {};
    uint32_t idx;
    Node& n = New(idx, kind, tr, duration);
    n.path.assign(points.begin(), points.end());
    n.resolution = std::max(1, resolution);
    return TweenAccess::Make<Tween>(idx);
}

}  // namespace

Tween Move(Transform* tr, Vec3 end, float duration) { return Vec3Tween(Kind::WorldPos, tr, end, duration, 7); }
Tween MoveLocal(Transform* tr, Vec3 end, float duration) { return Vec3Tween(Kind::LocalPos, tr, end, duration, 7); }
Tween MoveLocalX(Transform* tr, float x, float duration) {
    return Vec3Tween(Kind::LocalPos, tr, {x, 0, 0}, duration, 1);
}
Tween MoveLocalY(Transform* tr, float y, float duration) {
    return Vec3Tween(Kind::LocalPos, tr, {0, y, 0}, duration, 2);
}
Tween MoveBy(Transform* tr, Vec3 delta, float duration) {
    return Vec3Tween(Kind::WorldPos, tr, delta, duration, 7, true);
}
Tween MoveLocalBy(Transform* tr, Vec3 delta, float duration) {
    return Vec3Tween(Kind::LocalPos, tr, delta, duration, 7, true);
}
Tween Scale(Transform* tr, float uniform, float duration) {
    return Vec3Tween(Kind::Scale, tr, {uniform, uniform, uniform}, duration, 7);
}
Tween Scale(Transform* tr, Vec3 end, float duration) { return Vec3Tween(Kind::Scale, tr, end, duration, 7); }
Tween ScaleX(Transform* tr, float x, float duration) { return Vec3Tween(Kind::Scale, tr, {x, 0, 0}, duration, 1); }
Tween ScaleY(Transform* tr, float y, float duration) { return Vec3Tween(Kind::Scale, tr, {0, y, 0}, duration, 2); }
Tween RotateZ(Transform* tr, float degrees, float duration) {
    if (!tr) return {};
    uint32_t idx;
    Node& n = New(idx, Kind::RotZ, tr, duration);
    n.to = Of(degrees);
    return TweenAccess::Make<Tween>(idx);
}

Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration, ObjectHandle link) {
    if (!get || !set) return {};
    uint32_t idx;
    Node& n = New(idx, Kind::Float, nullptr, duration);
    n.getF = std::move(get);
    n.setF = std::move(set);
    n.to = Of(end);
    E().SetLink(idx, link);
    return TweenAccess::Make<Tween>(idx);
}
Tween ColorTo(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration,
              ObjectHandle link) {
    if (!get || !set) return {};
    uint32_t idx;
    Node& n = New(idx, Kind::Col, nullptr, duration);
    n.getC = std::move(get);
    n.setC = std::move(set);
    n.to = Of(end);
    E().SetLink(idx, link);
    return TweenAccess::Make<Tween>(idx);
}
Tween AlphaTo(std::function<Color()> get, std::function<void(Color)> set, float alpha, float duration,
              ObjectHandle link) {
    if (!get || !set) return {};
    uint32_t idx;
    Node& n = New(idx, Kind::Alpha, nullptr, duration);
    n.getC = std::move(get);
    n.setC = std::move(set);
    n.to = Of(alpha);
    E().SetLink(idx, link);
    return TweenAccess::Make<Tween>(idx);
}

Tween Jump(Transform* tr, Vec3 end, float height, int jumps, float duration) {
    return JumpTween(Kind::Jump, tr, end, height, jumps, duration);
}
Tween JumpLocal(Transform* tr, Vec3 end, float height, int jumps, float duration) {
    return JumpTween(Kind::JumpLocal, tr, end, height, jumps, duration);
}

Tween ShakePosition(Transform* tr, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeTween(Kind::ShakePos, tr, duration, Of(strength), vibrato, randomness, fadeOut);
}
Tween ShakeRotation(Transform* tr, float duration, float degrees, int vibrato, float randomness, bool fadeOut) {
    return ShakeTween(Kind::ShakeRot, tr, duration, Of(degrees), vibrato, randomness, fadeOut);
}
Tween ShakeScale(Transform* tr, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return ShakeTween(Kind::ShakeScale, tr, duration, Of(strength), vibrato, randomness, fadeOut);
}

Tween Path(Transform* tr, const std::vector<Vec3>& points, float duration, int resolution) {
    return PathTween(Kind::Path, tr, points, duration, resolution);
}
Tween PathLocal(Transform* tr, const std::vector<Vec3>& points, float duration, int resolution) {
    return PathTween(Kind::PathLocal, tr, points, duration, resolution);
}

Tween DelayedCall(float seconds, std::function<void()> fn, ObjectHandle link) {
    uint32_t idx;
    Node& n = New(idx, Kind::Empty, nullptr, seconds);
    n.onComplete = std::move(fn);
    E().SetLink(idx, link);
    return TweenAccess::Make<Tween>(idx);
}

Sequence NewSequence() { return TweenAccess::Make<Sequence>(E().Allocate(true)); }

int Kill(const void* target, bool complete) {
    if (!target) return 0;
    auto& e = E();
    if (!complete) return e.KillChain(target);
    return e.KillWhere([&](Node& n) { return e.HasTarget(n, target); }, complete);
}
int Kill(GameObject* obj, bool complete) { return obj ? Kill(obj->handle(), complete) : 0; }
int Kill(ObjectHandle link, bool complete) {
    if (link.generation == 0) return 0;
    auto& e = E();
    return e.KillWhere([&](Node& n) { return e.HasLink(n, link); }, complete);
}
bool IsTweening(const void* target) {
    if (!target) return false;
    auto& e = E();
    for (uint32_t i = e.byTarget.Find(target); i; i = e.At(i - 1).nextByTarget)
        if (e.LiveTop(i - 1)) return true;
    return false;
}

}  // namespace Tweens

// --- engine ---------------------------------------------------------------------------------

TweenEngine& TweenEngine::Instance() {
    static TweenEngine engine;
    return engine;
}
TweenEngine::TweenEngine() : impl_(new Impl) {}
TweenEngine::~TweenEngine() { delete impl_; }

void TweenEngine::Update(float dt) { impl_->Update(dt); }

void TweenEngine::SetCapacity(int tweens, int sequences) {
    impl_->capTweens = std::max(1, tweens);
    impl_->capSeqs = std::max(1, sequences);
    impl_->warnedTweens = impl_->warnedSeqs = false;
    uint32_t slots = uint32_t(impl_->capTweens + impl_->capSeqs);
    impl_->EnsureSlots(slots);
    impl_->active.reserve(slots);
    impl_->pending.reserve(slots);
}

void TweenEngine::Clear() { impl_->Clear(); }
int TweenEngine::LiveTweens() const { return impl_->liveTweens; }
int TweenEngine::LiveSequences() const { return impl_->liveSeqs; }

}  // namespace engine
