// The three pooled effects the catalogue hands out to the abilities:
//   TwinLineEffect        the line blast: two halves in the piece's colour fly apart along a
//                         row, a column or both diagonals, drawing trails that fade
//   RainbowConvertEffect  the lightning line: three points between two objects, redrawn every
//                         0.05 s with a new bend and sheet frame; calls its completion once
//   GhostEffect           the ghost flight: a sprite flying to an object with one side swing
// Each instance returns itself to the object pool. None plays a sound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "game/core/GameTypes.h"

namespace engine {
class SpriteRenderer;
class TrailRenderer;
class ParticleSystem;
class LineRenderer;
}  // namespace engine

class Board;

class TwinLineEffect : public engine::Component {
public:
    struct LineObject {
        engine::GameObject* lineObject = nullptr;
        engine::SpriteRenderer* alpha = nullptr;
        engine::TrailRenderer* alpha_Trail_Color = nullptr;
        engine::ParticleSystem* alpha_Particle = nullptr;
        engine::SpriteRenderer* beta = nullptr;
        engine::TrailRenderer* beta_Trail_Color = nullptr;
        engine::ParticleSystem* beta_Particle = nullptr;
    };

    std::vector<std::string> m_ListLineSpr;  // half sprites, RED .. ORANGE
    std::vector<LineObject> lineObjects;     // 0 row, 1 column, 2 and 3 the diagonals
    float scale_time = 1.0f;
    float scale_out = 0.6f;
    float move_amount = 10.0f;

    void LineXEffect(engine::Vec3 pos, ColorType color, float size);
    void LineYEffect(engine::Vec3 pos, ColorType color, float size);
    void LineCEffect(engine::Vec3 pos, ColorType color, float size);
    void Restore();

    void Awake() override;

private:
    void Blast(engine::Vec3 pos, ColorType color, float size, std::vector<int> lines);
    void ResetLine(LineObject& lo);
    void HideAll();
    uint64_t m_use = 0;
};

class RainbowConvertEffect : public engine::Component {
public:
    enum EffectOptions : int { None = 0, Play_WorldModule = 1, Follow_Object = 2 };

    engine::ObjectHandle Start;
    engine::ObjectHandle End;
    float RunTime = 0;
    engine::ParticleSystem* WorldModule = nullptr;
    engine::Vec3 StartPosition{};
    engine::Vec3 EndPosition{};
    Board* m_Board = nullptr;
    std::function<void()> CompleteAction;
    engine::LineRenderer* LineRenderer = nullptr;
    int LineRow = 1;
    int LineCol = 1;
    int StartFrame = -1;
    int Frame = 0;
    engine::Vec2 LineSize{1, 1};
    std::vector<engine::Vec2> LineOffset;
    int PlayOptions = None;
    float LineRange = 0.5f;
    float duration = 0.05f;
    float timer = 0;

    void SetInfo(engine::GameObject* start, engine::GameObject* end, float time, float range, int options,
                 std::function<void()> onComplete);
    void ReStore();
    void Update() override;

private:
    void GenerateLine();
    uint64_t m_use = 0;
};

class GhostEffect : public engine::Component {
public:
    void SetInfo(engine::GameObject* start, engine::GameObject* end, float dis, float time);
    void ReStore();

private:
    uint64_t m_use = 0;
};
