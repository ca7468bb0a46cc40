// A conveyor belt cell: kept outside the cell's panel stack; its addData holds the belt record.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/tween/Tween.h"
#include "game/board/Panel.h"
#include "game/core/Extensions.h"

class Item;

enum class ConveyerBeltType : int { Start = 0, Mid = 1, End = 2 };
enum class ConveyerBeltDir : int { Left = 0, Top = 1, Right = 2, Bottom = 3 };

template <>
struct EnumValues<ConveyerBeltDir> {
    static constexpr std::array values{ConveyerBeltDir::Left, ConveyerBeltDir::Top, ConveyerBeltDir::Right,
                                       ConveyerBeltDir::Bottom};
};

struct ConveyerBeltInfo {
    ConveyerBeltType Type = ConveyerBeltType::Start;
    ConveyerBeltDir Dir_In = ConveyerBeltDir::Left;
    ConveyerBeltDir Dir_Out = ConveyerBeltDir::Left;
    int WaropIndex = 0;

    // One-line JSON: {"Type":"Mid","Dir_In":"Left","Dir_Out":"Right","WaropIndex":40}.
    std::string ToJson() const;
    // Fields by name, enums by name or number; nullopt for text that is no such record.
    static std::optional<ConveyerBeltInfo> FromJson(const std::string& text);
};

// Moves every piece on its belt one cell along after each move: first every belt cell hands its
// piece over (ConveyerBeltInItSetting), then each cell takes its upstream neighbour's
// (ConveyerBeltMove), so the order of the cells does not matter. An open belt recycles the
// piece that runs off its end as a copy that slides in at its start.
class ConveyerBeltPanel : public Panel {
public:
    // Slide speed in world units per second (one cell in 0.6 s).
    static constexpr float kSpeed = 1.2f;
    // Every slide covers one cell (a neighbour, or the open side's offset).
    static constexpr float kCellTime = 0.72f / kSpeed;

    engine::GameObject* m_Mask = nullptr;      // hides pieces beyond a start's or end's open side
    engine::GameObject* m_Particle = nullptr;  // optional decoration at the open side
    ConveyerBeltInfo m_ConveyerBeltInfo;
    Board* m_EndBoard = nullptr;
    engine::GameObject* m_moveAnimator = nullptr;  // the moving arrow shown during a move
    bool m_ArrowOn = false;

    void Awake() override;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
    void SetArrow(bool onoff);
    void ConveyerBeltInItSetting();
    void ConveyerBeltMove(std::function<void()> Complete);
    void ConveyerBeltStop() { SetArrow(false); }
    void PlayEffect() override;

    // The offset of a side (entry or exit), and the layer offset of a slide at an open side.
    static engine::Vec3 SideOffset(ConveyerBeltDir side);
    static float LayerOffset(ConveyerBeltDir side);
    // The belt cell's upstream neighbour (through Dir_In).
    Board* Upstream() const;

private:
    void ConveyerBeltMove_Start(std::function<void()> Complete);
    void ConveyerBeltMove_Mid(std::function<void()> Complete);
    void ConveyerBeltMove_End(std::function<void()> Complete);
    static engine::Tween Slide(Item* it, engine::Vec3 to);
};
