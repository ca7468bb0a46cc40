// A conveyor belt cell: kept outside the cell's panel stack; its addData holds the belt record.
#pragma once

#include <optional>
#include <string>

#include "game/board/Panel.h"
#include "game/core/Extensions.h"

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

class ConveyerBeltPanel : public Panel {
public:
    ConveyerBeltInfo m_ConveyerBeltInfo;
    Board* m_EndBoard = nullptr;
    void Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) override;
    void Brust(Board* arroundRoot, BrustComplete Complete) override;
};
