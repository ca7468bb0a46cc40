// The effect templates: what each pooled effect is made of. Sprites are the fx_* pictures in
// assets/sprites; particle textures are white unless they carry the piece colours (fx_crumbs,
// fx_line_*), so the catalogue can tint them.
#include <functional>

#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/LineEffects.h"

using engine::Color;
using engine::ColorGradient;
using engine::GameObject;
using engine::ParticleBurst;
using engine::ParticleSystem;
using engine::Transform;

namespace {

// Passed to each renderer and particle system built below, so sorting between them comes down to
// the sorting order alone.
constexpr int kLayer = engine::SortingLayer::Effect;

// One particle system under the effect's root.
struct Sys {
    // Held as a bare pointer and read again whenever a template is built, so it has to be a string
    // literal or something else that lives as long as the program. It names the child object as
    // well as the picture.
    const char* sprite = "fx_spark";
    int tilesX = 1;
    // Read only when tilesX is above 1. Left negative, AddSystem puts the system on frame 0.
    float fixedFrame = -1;  // >= 0: a fixed sheet frame set by the template
    int countMin = 6, countMax = 8;
    engine::FloatRange life{0.4f, 0.6f};
    engine::FloatRange speed{1.5f, 3.0f};
    engine::FloatRange size{0.12f, 0.2f};
    float gravity = 0;
    Color color = Color::White();
    // A size of 0.5 with grow 3 ends at 1.5; 1 keeps the size constant.
    float grow = 1;  // size multiplier at the end of a particle's life
    // Zero leaves the system's default emitter shape alone; a positive value switches it to a
    // circle of this radius.
    float radius = 0;
    float duration = 0.3f;
    int order = 0;
};

// Turns one Sys into a child object with a configured particle system. Spin, drag, the fade and
// the single burst are the same for each system; the rest comes from the Sys. The returned pointer
// is what the effect component keeps in order to play the system later.
ParticleSystem* AddSystem(Transform* parent, const Sys& s) {
    GameObject* go = GameObject::Create(s.sprite, parent);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->SetSortingLayer(kLayer);
    ps->SetSortingOrder(s.order);
    // Activating the pooled object must not set the particles off; they wait for an explicit Play,
    // as RainbowConvertEffect::SetInfo does for its WorldModule.
    ps->playOnEnable = false;
    ps->duration = s.duration;
    ps->startLifetime = s.life;
    ps->startSpeed = s.speed;
    ps->startSize = s.size;
    ps->startRotation = {0.0f, 360.0f};
    ps->angularVelocity = {-180.0f, 180.0f};
    ps->gravity = s.gravity;
    ps->drag = 1.5f;
    ps->SetStartColor(s.color);
    ps->bursts.push_back(ParticleBurst{0, s.countMin, s.countMax, 1, 0.1f});
    // The cap follows the burst: a count of 7 to 9 gives room for 11. Raising the count through
    // Sys raises the cap with it, so a burst is not cut short.
    ps->SetMaxParticles(s.countMax + 2);
    if (s.radius > 0) {
        ps->shape.type = engine::ParticleShapeType::Circle;
        ps->shape.radius = s.radius;
    }
    ps->sizeOverLifetime = engine::AnimationCurve::Linear(0, 1, 1, s.grow);
    // The keys are white so that only the alpha changes and the start colour keeps its hue: nearly
    // opaque for the first 60 % of the life, then down to nothing.
    ps->colorOverLifetime = ColorGradient{{0.0f, Color(1, 1, 1, 1)}, {0.6f, Color(1, 1, 1, 0.9f)},
                                          {1.0f, Color(1, 1, 1, 0)}};
    ps->SetSprite(s.sprite);
    // Must stay in step with the picture: tilesX is the number of frames side by side in the
    // sheet, and a single picture skips this block.
    if (s.tilesX > 1) {
        ps->textureSheet.enabled = true;
        ps->textureSheet.tilesX = s.tilesX;
        ps->textureSheet.SetFixedFrame(s.fixedFrame >= 0 ? s.fixedFrame : 0);
    }
    return ps;
}

// Switches the root off before any component is added, and the builders below return it still
// inactive, so a fresh instance shows nothing until someone activates it.
GameObject* Root(const char* name, Transform* parent) {
    GameObject* go = GameObject::Create(name, parent);
    go->SetActive(false);
    return go;
}

// A particle template: the systems in list order, and the sheet settings of the indexed play.
void RegisterParticles(const char* templateName, std::vector<Sys> systems, int T = 0, int B = 0,
                       bool random = false, int R = 0) {
    // The builder runs later, once for each instance, so it captures the Sys list and the numbers
    // by value; the arguments are gone by then.
    engine::Scene::RegisterTemplate(templateName, [=](Transform* parent) {
        GameObject* go = Root("ParticleEffect", parent);
        auto* pm = go->AddComponent<ParticleManager>();
        // A sheet count of zero, the default, leaves the indexed play off, and the systems keep
        // the frame and colour from their Sys.
        pm->m_One_MatSystem = T > 0;
        pm->m_ImageTotalCnt = T;
        pm->m_ImageBundleCnt = B;
        pm->m_ImageRandom = random;
        pm->m_ImageRandomCnt = R;
        // m_ListParticle keeps the order of the list, but what is drawn in front is decided by
        // each Sys's order: 0 for glow, crumbs, bits and smoke, 1 for rings, 2 for sparks.
        for (const Sys& s : systems) pm->m_ListParticle.push_back(AddSystem(go->transform(), s));
        return go;
    });
}

// The piece colours' crumbs: one frame per colour.
Sys Crumbs(int countMin, int countMax) {
    // fixedFrame stays negative, so the system is built on frame 0. The templates using it pass a
    // sheet count of 6, equal to tilesX, for the frame to be picked at play time.
    Sys s;
    s.sprite = "fx_crumbs";
    s.tilesX = 6;
    s.countMin = countMin;
    s.countMax = countMax;
    s.life = {0.35f, 0.6f};
    s.speed = {1.8f, 3.2f};
    s.size = {0.12f, 0.22f};
    s.gravity = 7;
    return s;
}

// The speed and size given are the upper ends; the lower ends are 60 % and 70 % of them. Sparks(c,
// 12, 4.5, 0.18) throws 12 to 14 sparks at 2.7 to 4.5 with sizes 0.126 to 0.18.
Sys Sparks(Color c, int n, float speed, float size = 0.14f) {
    Sys s;
    s.sprite = "fx_spark";
    s.countMin = n;
    s.countMax = n + 2;
    s.speed = {speed * 0.6f, speed};
    s.size = {size * 0.7f, size};
    s.color = c;
    s.order = 2;
    return s;
}

// One particle with no speed, so it stays on the spot and only widens: size 0.6 with grow 4 ends
// at 2.4. The range fields take a single number here, which leaves no randomness.
Sys Ring(Color c, float size, float grow, float life = 0.35f) {
    Sys s;
    s.sprite = "fx_ring";
    s.countMin = s.countMax = 1;
    s.speed = 0.0f;
    s.size = size;
    s.grow = grow;
    s.life = life;
    s.color = c;
    s.order = 1;
    return s;
}

// A single still particle like the ring, but with a fixed growth: size 1.6 swells to 2.24 while it
// fades.
Sys Glow(Color c, float size, float life = 0.25f) {
    Sys s;
    s.sprite = "fx_glow";
    s.countMin = s.countMax = 1;
    s.speed = 0.0f;
    s.size = size;
    s.grow = 1.4f;
    s.life = life;
    s.color = c;
    s.order = 0;
    return s;
}

// Bits of a broken obstacle: frame 0 ice shard, 1 bread crumb, 2 wafer chip, 3 leaf.
Sys Bits(int frame, Color c, int n = 7) {
    Sys s;
    s.sprite = "fx_shards";
    s.tilesX = 4;
    // The frame is given as a fraction of the sheet, so frame 3 becomes 0.75. The divisor has to
    // equal tilesX; a sheet with another number of frames needs both changed.
    s.fixedFrame = float(frame) / 4.0f;
    s.countMin = n;
    s.countMax = n + 2;
    s.life = {0.4f, 0.65f};
    s.speed = {1.5f, 2.8f};
    s.size = {0.1f, 0.2f};
    s.gravity = 6;
    s.color = c;
    return s;
}

Sys Smoke(int n, float size) {
    Sys s;
    s.sprite = "fx_smoke";
    s.countMin = n;
    s.countMax = n + 2;
    s.life = {0.55f, 0.85f};
    s.speed = {0.4f, 1.2f};
    s.size = {size * 0.7f, size};
    s.grow = 1.8f;
    // Being above zero, this makes AddSystem use the circle shape, so the puffs start spread out
    // and not from one point. With grow 1.8 a puff of 0.7 ends at 1.26.
    s.radius = 0.15f;
    return s;
}

// Tints for the white textures. Their alpha is 1 because the fading is done by the gradient in
// AddSystem.
constexpr Color kGold = Color(1.0f, 0.85f, 0.35f, 1);
constexpr Color kIce = Color(0.78f, 0.93f, 1.0f, 1);
constexpr Color kBread = Color(0.86f, 0.62f, 0.34f, 1);
constexpr Color kWafer = Color(0.95f, 0.78f, 0.5f, 1);
constexpr Color kCream = Color(1.0f, 0.95f, 0.88f, 1);
constexpr Color kLeaf = Color(0.45f, 0.78f, 0.36f, 1);
constexpr Color kJam = Color(0.85f, 0.16f, 0.3f, 1);
constexpr Color kPink = Color(1.0f, 0.6f, 0.75f, 1);
constexpr Color kStone = Color(0.72f, 0.68f, 0.66f, 1);


void RegisterTwinLine() {
    engine::Scene::RegisterTemplate(EffectManager::PF_TwinLineEffect, [](Transform* parent) {
        GameObject* go = Root("TwinLineEffect", parent);
        auto* fx = go->AddComponent<TwinLineEffect>();
        // Blast picks the half's sprite with the colour's value minus one, so this order has to
        // follow ColorType: red at 0 up to orange at 5.
        for (const char* c : {"red", "yellow", "green", "blue", "purple", "orange"})
            fx->m_ListLineSpr.push_back(std::string("fx_line_") + c);
        // The halves fly along the line's local vertical axis, turned along the row, the
        // column and the two diagonals.
        for (float angle : {-90.0f, 0.0f, 45.0f, -45.0f}) {
            TwinLineEffect::LineObject lo;
            lo.lineObject = GameObject::Create("Line", go->transform());
            lo.lineObject->transform()->SetLocalRotationZ(angle);
            // Builds one half and writes its sprite renderer and trail into the two pointers
            // passed by reference. Both sit on the same object, so the trail follows the sprite as
            // Blast moves it.
            auto half = [&](const char* name, bool flip, engine::SpriteRenderer*& sr, engine::TrailRenderer*& tr) {
                GameObject* h = GameObject::Create(name, lo.lineObject->transform());
                tr = h->AddComponent<engine::TrailRenderer>();
                tr->SetSortingLayer(kLayer);
                tr->time = 0.35f;
                tr->minVertexDistance = 0.08f;
                tr->SetWidth(0.5f, 0.05f);
                tr->SetTexture("fx_glow");
                tr->SetMaxPoints(32);
                sr = h->AddComponent<engine::SpriteRenderer>();
                sr->SetSortingLayer(kLayer);
                // Puts the half in front of its own trail, which keeps the default order.
                sr->SetSortingOrder(1);
                // The second half flies the opposite way, so its picture is turned over to match.
                sr->SetFlipY(flip);
            };
            half("alpha", false, lo.alpha, lo.alpha_Trail_Color);
            half("beta", true, lo.beta, lo.beta_Trail_Color);
            // Hidden and not emitting until Blast has centred the halves and picked the line, so a
            // row blast does not show the column or the diagonals.
            lo.lineObject->SetActive(false);
            lo.alpha_Trail_Color->emitting = false;
            lo.beta_Trail_Color->emitting = false;
            // The copy holds only pointers; the objects themselves belong to the hierarchy under
            // the root.
            fx->lineObjects.push_back(lo);
        }
        return go;
    });
}

void RegisterLightning() {
    engine::Scene::RegisterTemplate(EffectManager::PF_RainbowConvertEffect, [](Transform* parent) {
        GameObject* go = Root("RainbowConvertEffect", parent);
        GameObject* line = GameObject::Create("Line", go->transform());
        auto* lr = line->AddComponent<engine::LineRenderer>();
        lr->SetSortingLayer(kLayer);
        lr->SetSortingOrder(3);
        // GenerateLine writes world positions, so the line must not also be moved by the effect's
        // own transform.
        lr->useWorldSpace = true;
        lr->widthMultiplier = 0.16f;
        lr->SetTexture("fx_lightning");
        GameObject* burst = GameObject::Create("WorldModule", go->transform());
        Sys s = Sparks(Color(1.0f, 0.97f, 0.7f, 1), 6, 1.6f, 0.16f);
        s.sprite = "fx_spark";
        // The pointer kept is the system's own object, one level below the WorldModule node;
        // SetInfo moves that one to the end of the line.
        ParticleSystem* wm = AddSystem(burst->transform(), s);
        auto* fx = go->AddComponent<RainbowConvertEffect>();
        fx->LineRenderer = lr;
        fx->WorldModule = wm;
        // Four rows and one column cut the lightning picture into four strips, from which
        // GenerateLine works out its texture offsets.
        fx->LineRow = 4;
        fx->LineCol = 1;
        // A negative start frame makes GenerateLine take a random strip at each redraw; zero or
        // more would step through them in order.
        fx->StartFrame = -1;
        return go;
    });
}

void RegisterGhostAndSign() {
    engine::Scene::RegisterTemplate(EffectManager::PF_GhostEffect, [](Transform* parent) {
        GameObject* go = Root("GhostEffect", parent);
        GameObject* spr = GameObject::Create("Sprite", go->transform());
        auto* sr = spr->AddComponent<engine::SpriteRenderer>();
        sr->SetSprite("item_ghost");
        sr->SetSortingLayer(kLayer);
        sr->SetColor(Color(1, 1, 1, 0.8f));
        // Scale and tint sit on the child, so GhostEffect can move the root without touching the
        // look.
        spr->transform()->SetLocalScale({0.8f, 0.8f, 1});
        go->AddComponent<GhostEffect>();
        return go;
    });
    engine::Scene::RegisterTemplate(EffectManager::PF_SignEffect, [](Transform* parent) {
        GameObject* go = Root("SignEffect", parent);
        // The renderer gets its layer here but no picture, and SignEffect reaches it through m_Sr.
        auto* sr = go->AddComponent<engine::SpriteRenderer>();
        sr->SetSortingLayer(kLayer);
        go->AddComponent<SignEffect>()->m_Sr = sr;
        return go;
    });
}

void RegisterDefaultBurst() {
    engine::Scene::RegisterTemplate(EffectManager::PF_DefaultEffect, [](Transform* parent) {
        GameObject* go = Root("ItemEffect", parent);
        auto* fx = go->AddComponent<ItemEffect>();
        // The four systems go into named fields of ItemEffect, not into a ParticleManager list,
        // and all are white so that they can be tinted.
        fx->Shine = AddSystem(go->transform(), Sparks(Color::White(), 6, 2.2f));
        fx->Ring = AddSystem(go->transform(), Ring(Color::White(), 0.5f, 3.0f));
        // Starts from the single still glow and turns it into a cloud: 10 to 14 small dots that
        // drift outwards and live 0.5.
        Sys powder = Glow(Color::White(), 0.12f, 0.5f);
        powder.countMin = 10;
        powder.countMax = 14;
        powder.speed = {0.6f, 1.6f};
        fx->Powder = AddSystem(go->transform(), powder);
        fx->Flash = AddSystem(go->transform(), Glow(Color::White(), 1.1f, 0.2f));
        return go;
    });
}

}  // namespace

void EffectManager::RegisterTemplates() {
    static bool registered = false;
    // Does the work once, but again if the scene no longer knows the sign template. That one name
    // stands for the whole set, so it has to remain among the templates registered below.
    if (registered && engine::Scene::HasTemplate(PF_SignEffect)) return;
    registered = true;
    RegisterDefaultBurst();
    RegisterTwinLine();
    RegisterLightning();
    RegisterGhostAndSign();

    // Indexed by colour - 1: the crumbs sheet has one frame per piece colour.
    RegisterParticles(PF_DefaultPiece, {Crumbs(7, 9)}, 6, 1);
    // The 6 has to match the frame count in Crumbs; only the number of crumbs differs between
    // these templates.
    RegisterParticles(PF_TimeBombEffect, {Crumbs(10, 12)}, 6, 1);
    RegisterParticles(PF_JellyBearEffect, {Crumbs(10, 12)}, 6, 1);
    RegisterParticles(PF_CrackerEffect, {Crumbs(8, 10)}, 6, 1);

    // Tinted by the caller (bomb colour), or in their own colours.
    RegisterParticles(PF_BombEffect, {Glow(Color::White(), 1.6f, 0.3f), Ring(Color::White(), 0.6f, 4.0f, 0.4f),
                                      Sparks(Color::White(), 12, 4.5f, 0.18f)});
    // Only the ring and the second sparks are white; glow and main sparks are gold from the start.
    RegisterParticles(PF_BombBigEffect, {Glow(kGold, 3.0f, 0.35f), Ring(Color::White(), 1.0f, 6.0f, 0.5f),
                                         Sparks(kGold, 20, 6.0f, 0.22f), Sparks(Color::White(), 12, 4.0f, 0.18f)});
    RegisterParticles(PF_BigBrustEffect, {Glow(Color(1.0f, 0.55f, 0.3f, 1), 2.4f, 0.35f), Smoke(8, 0.7f),
                                          Sparks(kGold, 16, 5.0f, 0.2f)});
    {
        // Random frames over the whole crumbs sheet: every colour at once.
        Sys rainbow = Crumbs(24, 28);
        // Faster than the 1.8 to 3.2 of ordinary crumbs, so the 24 to 28 pieces spread wider.
        rainbow.speed = {3.0f, 6.0f};
        RegisterParticles(PF_RainbowBigBrustEffect,
                          {rainbow, Glow(Color::White(), 3.5f, 0.4f), Ring(Color::White(), 1.0f, 8.0f, 0.5f)}, 6, 1,
                          true, 6);
    }
    // No sheet numbers from here on, so these play each system as its Sys describes it.
    RegisterParticles(PF_SmokeEffect, {Smoke(7, 0.6f)});
    RegisterParticles(PF_ItemChangeEffect, {Ring(Color::White(), 0.5f, 2.5f), Sparks(Color::White(), 8, 2.0f)});
    RegisterParticles(PF_BonusItemChangeEffect, {Glow(kGold, 0.9f, 0.3f), Sparks(kGold, 8, 2.2f)});
    RegisterParticles(PF_ItemSpecialEffect, {Sparks(Color::White(), 3, 1.0f, 0.12f)});

    // Goal pieces and obstacles.
    RegisterParticles(PF_SpiralEffect, {Bits(1, kPink, 8), Sparks(Color::White(), 4, 1.5f)});
    // Two systems over the same crumb frame in different tints: 8 to 10 bread pieces mixed with 4
    // to 6 pink ones.
    RegisterParticles(PF_DonutEffect, {Bits(1, kBread, 8), Bits(1, kPink, 4)});
    RegisterParticles(PF_WaferEffect, {Bits(2, kWafer)});
    RegisterParticles(PF_BreadEffect, {Bits(1, kBread)});
    RegisterParticles(PF_LollyCageEffect, {Bits(0, kPink), Bits(0, kIce)});
    RegisterParticles(PF_IceCageEffect, {Bits(0, kIce, 9)});
    RegisterParticles(PF_IceCreamEffect, {Bits(1, kCream, 9)});
    RegisterParticles(PF_CakeEffect, {Bits(1, kPink), Bits(1, kCream)});
    RegisterParticles(PF_JamEffect, {Glow(kJam, 0.5f, 0.35f), Bits(1, kJam, 4)});
    RegisterParticles(PF_BottleEffect, {Bits(0, kIce, 10), Sparks(Color::White(), 4, 1.5f)});
    RegisterParticles(PF_S_TreeEffect, {Bits(3, kLeaf)});
    // The glow is listed second yet stays behind the sparks, since its order is 0 and theirs is 2.
    RegisterParticles(PF_JewelTreeEffect, {Sparks(kGold, 8, 1.6f), Glow(kGold, 0.6f, 0.3f)});
    RegisterParticles(PF_SteleHideEffect, {Bits(2, kStone, 8)});
}
