// The drop arrow of a cell: shows the side the cell is fed from, and sends a wave of arrows
// down every drop chain when played on the chain heads.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

class Board;
class Item;
namespace engine {
class SpriteRenderer;
}

class GravityDisplayer : public engine::Component {
public:
    // True until an arrow is shown for a cell that is not fed from above.
    static inline bool UseDefaultGravity = true;

    // The arrow picture per DROP_DIR value 0..3 (one sprite turned for each side).
    std::array<std::string, 4> m_dropDirections{"drop_arrow", "drop_arrow", "drop_arrow", "drop_arrow"};
    engine::SpriteRenderer* m_target = nullptr;
    engine::Transform* m_targetTransform = nullptr;
    // Opacity and travel of the arrow over the animation (t in 0..1).
    std::function<float(float)> alphaCurve;
    std::function<float(float)> positionCurve;
    engine::Vec3 offset{0, 0, -10};
    Board* m_Board = nullptr;
    engine::RoutineRef AnimationRoutine;

    GravityDisplayer();

    void Play();
    void Disable();
    static void ClearData() { UseDefaultGravity = true; }

    // Arrow rotation in degrees for a side (the sprite points down, the way pieces fall from U).
    static float ArrowRotation(int dropDir);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Board* GetBoard();
    engine::Transform* TargetTransform();
    engine::Routine Co_Animation(engine::Vec3 travel);
    engine::Tween m_fade;
    uint64_t m_clickToken = 0;
    bool m_listening = false;
};
