#include "game/board/panels/ConveyerBeltPanel.h"

#include <nlohmann/json.hpp>

#include "engine/render/SpriteRenderer.h"
#include "game/core/Util.h"

namespace {

template <class E>
bool ReadEnum(const nlohmann::json& j, const char* key, E& out, std::initializer_list<const char*> names) {
    auto it = j.find(key);
    if (it == j.end()) return true;  // a missing field keeps its default
    int i = 0;
    if (it->is_string()) {
        for (const char* n : names) {
            if (it->get<std::string>() == n) {
                out = static_cast<E>(i);
                return true;
            }
            ++i;
        }
        return false;
    }
    if (it->is_number_integer()) {
        int v = it->get<int>();
        if (v < 0 || v >= int(names.size())) return false;
        out = static_cast<E>(v);
        return true;
    }
    return false;
}

constexpr const char* kTypeNames[] = {"Start", "Mid", "End"};
constexpr const char* kDirNames[] = {"Left", "Top", "Right", "Bottom"};

}  // namespace

std::string ConveyerBeltInfo::ToJson() const {
    // Written by hand to keep the field order of the record.
    return std::string("{\"Type\":\"") + kTypeNames[int(Type)] + "\",\"Dir_In\":\"" + kDirNames[int(Dir_In)] +
           "\",\"Dir_Out\":\"" + kDirNames[int(Dir_Out)] + "\",\"WaropIndex\":" + std::to_string(WaropIndex) +
           "}";
}

std::optional<ConveyerBeltInfo> ConveyerBeltInfo::FromJson(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    ConveyerBeltInfo info;
    if (!ReadEnum(j, "Type", info.Type, {"Start", "Mid", "End"})) return std::nullopt;
    if (!ReadEnum(j, "Dir_In", info.Dir_In, {"Left", "Top", "Right", "Bottom"})) return std::nullopt;
    if (!ReadEnum(j, "Dir_Out", info.Dir_Out, {"Left", "Top", "Right", "Bottom"})) return std::nullopt;
    if (auto it = j.find("WaropIndex"); it != j.end()) {
        if (!it->is_number_integer()) return std::nullopt;
        info.WaropIndex = it->get<int>();
    }
    return info;
}

void ConveyerBeltPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    m_EndBoard = nullptr;
    if (auto info = ConveyerBeltInfo::FromJson(addInfo)) {
        m_ConveyerBeltInfo = *info;
    } else {
        m_ConveyerBeltInfo = ConveyerBeltInfo{};
        Util::Debug::LogWarning("conveyor cell with unreadable data: " + addInfo);
    }
    // Straight belt cells show the first sprite, turning ones the second.
    const int in = int(m_ConveyerBeltInfo.Dir_In), out = int(m_ConveyerBeltInfo.Dir_Out);
    const bool straight = (in - out == 2) || (out - in == 2);
    if (m_SpriteRender && List_Sprite.size() >= 2) m_SpriteRender->SetSprite(List_Sprite[straight ? 0 : 1]);
    if (m_SpriteRender) m_SpriteRender->transform()->SetLocalRotationZ(-90.0f * float(in));
}

void ConveyerBeltPanel::Brust(Board*, BrustComplete Complete) {
    if (Complete) Complete(false, this);
}
