/*
 * Reads the record of one belt cell, draws the cell from it and slides pieces across during a
 * move. Init derives sprite, rotation, mask and particle from the entry and exit sides. In a move,
 * Board::CoveyerItem is the hand-over slot: it is filled from m_item first, then read by the cell
 * downstream, or by a start cell through m_EndBoard. The belt type picks one of three move
 * routines, and each of their early exits still calls Complete, so a caller waiting for the cells
 * is not held up by an empty one.
 */
#include "game/board/panels/ConveyerBeltPanel.h"

#include <nlohmann/json.hpp>

#include "engine/render/SpriteRenderer.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/core/Util.h"

namespace {

// Returns false only for a field that is present but unusable, and then leaves the output
// untouched. The position of a name is its enum value, so the list has to follow the enumerators:
// "Right" is found at place 2 and becomes ConveyerBeltDir::Right.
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
        // The number of names bounds the numeric form too: 3 is a valid direction but no valid
        // type.
        if (v < 0 || v >= int(names.size())) return false;
        out = static_cast<E>(v);
        return true;
    }
    return false;
}

// Indexed by enum value, and spelled and ordered as in the lists given to ReadEnum, so that
// written records read back.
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
    // With exceptions switched off, malformed text comes back as a discarded value. An empty
    // object passes and yields the defaults, while one bad field rejects the whole record.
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

void ConveyerBeltPanel::Awake() {
    Panel::Awake();
    if (engine::Transform* t = transform()->Find("Mask")) m_Mask = t->gameObject();
    if (engine::Transform* t = transform()->Find("Arrow")) m_moveAnimator = t->gameObject();
    if (engine::Transform* t = transform()->Find("Particle")) m_Particle = t->gameObject();
}

void ConveyerBeltPanel::Init(Board* board, PanelType type, int def, int val, const std::string& addInfo) {
    Panel::Init(board, type, def, val, addInfo);
    // Has to be set again after each Init; while it is null a start cell brings in nothing and
    // completes at once.
    m_EndBoard = nullptr;
    if (auto info = ConveyerBeltInfo::FromJson(addInfo)) {
        m_ConveyerBeltInfo = *info;
    } else {
        m_ConveyerBeltInfo = ConveyerBeltInfo{};
        Util::Debug::LogWarning("conveyor cell with unreadable data: " + addInfo);
    }
    SetArrow(false);
    // Straight cells show the first sprite, turning ones the second; a turn against the clock
    // is the mirrored picture.
    const ConveyerBeltDir in = m_ConveyerBeltInfo.Dir_In, out = m_ConveyerBeltInfo.Dir_Out;
    // Opposite sides lie two apart in the enum, as Left 0 and Right 2 or Top 1 and Bottom 3.
    const bool straight = (int(in) - int(out) == 2) || (int(out) - int(in) == 2);
    // Entering at the top and leaving at the left is such a turn: Top follows Left in the enum.
    const bool clockwise = in == Extensions::Next(out);
    float rot = -90.0f * float(int(in));
    bool mirrored = false;
    if (!straight && !clockwise) {
        rot = 90.0f * float(int(in));
        mirrored = true;
    }
    if (m_SpriteRender) {
        if (List_Sprite.size() >= 2) m_SpriteRender->SetSprite(List_Sprite[straight ? 0 : 1]);
        m_SpriteRender->transform()->SetLocalRotationZ(rot);
        m_SpriteRender->SetFlipY(mirrored);
    }
    // On a turn the arrow lies halfway between the two directions: Left to Bottom gives 0 - 45 =
    // -45 degrees.
    if (m_moveAnimator) m_moveAnimator->transform()->SetLocalRotationZ(straight ? rot : rot + (mirrored ? 45 : -45));

    const bool open = m_ConveyerBeltInfo.Type != ConveyerBeltType::Mid;
    // A Mid cell falls through to Dir_Out, which then only places a particle that stays hidden.
    const ConveyerBeltDir side =
        m_ConveyerBeltInfo.Type == ConveyerBeltType::Start ? m_ConveyerBeltInfo.Dir_In : m_ConveyerBeltInfo.Dir_Out;
    if (m_Mask) {
        m_Mask->SetActive(open);
        // The mask's origin lies on the lower-left corner of the cell beyond the open side.
        engine::Vec3 o = SideOffset(side);
        // Splits the sides as LayerOffset does, 0.1 going with its 0.06 and 0.15 with its 0.11;
        // change the two together.
        const float dz = (side == ConveyerBeltDir::Left || side == ConveyerBeltDir::Top) ? 0.1f : 0.15f;
        // Half a cell back from the neighbour's centre: the right side gives x 0.72 - 0.36 = 0.36
        // and y -0.36.
        if (open) m_Mask->transform()->SetLocalPosition({o.x - 0.36f, o.y - 0.36f, dz});
    }
    if (m_Particle) {
        m_Particle->SetActive(open);
        // Half the offset puts the particle on the cell's edge, 0.36 from the centre.
        engine::Vec3 o = SideOffset(side) * 0.5f;
        m_Particle->transform()->SetLocalPosition({o.x, o.y, 0.2f});
        static constexpr float kTurn[4] = {0, 270, 180, 90};
        m_Particle->transform()->SetLocalRotationZ(kTurn[int(side)]);
    }
}

// A hit leaves the belt as it is, but the callback still runs, with false, so that the caller can
// go on.
void ConveyerBeltPanel::Brust(Board*, BrustComplete Complete) {
    if (Complete) Complete(false, this);
}

// The length has to equal the 0.72 in kCellTime, or slides at an open side would run at another
// speed.
engine::Vec3 ConveyerBeltPanel::SideOffset(ConveyerBeltDir side) {
    switch (side) {
        case ConveyerBeltDir::Left: return {-0.72f, 0, 0};
        case ConveyerBeltDir::Top: return {0, 0.72f, 0};
        case ConveyerBeltDir::Right: return {0.72f, 0, 0};
        case ConveyerBeltDir::Bottom: return {0, -0.72f, 0};
    }
    return {};
}

float ConveyerBeltPanel::LayerOffset(ConveyerBeltDir side) {
    return side == ConveyerBeltDir::Left || side == ConveyerBeltDir::Top ? 0.06f : 0.11f;
}

Board* ConveyerBeltPanel::Upstream() const {
    if (!m_Board) return nullptr;
    switch (m_ConveyerBeltInfo.Dir_In) {
        case ConveyerBeltDir::Left: return m_Board->Left();
        case ConveyerBeltDir::Top: return m_Board->Top();
        case ConveyerBeltDir::Right: return m_Board->Right();
        case ConveyerBeltDir::Bottom: return m_Board->Bottom();
    }
    return nullptr;
}

void ConveyerBeltPanel::SetArrow(bool onoff) {
    m_ArrowOn = onoff;
    if (m_moveAnimator) m_moveAnimator->SetActive(onoff);
}

// An empty cell stores null, which also clears the piece of the previous move. The piece keeps
// pointing at this cell through its m_Board until a move routine changes that; the end cell tests
// for it before letting the piece go.
void ConveyerBeltPanel::ConveyerBeltInItSetting() {
    if (!m_Board) return;
    m_Board->CoveyerItem = m_Board->m_item;
    m_Board->m_item = nullptr;
    SetArrow(true);
}

void ConveyerBeltPanel::ConveyerBeltMove(std::function<void()> Complete) {
    switch (m_ConveyerBeltInfo.Type) {
        case ConveyerBeltType::Start: ConveyerBeltMove_Start(std::move(Complete)); break;
        case ConveyerBeltType::Mid: ConveyerBeltMove_Mid(std::move(Complete)); break;
        case ConveyerBeltType::End: ConveyerBeltMove_End(std::move(Complete)); break;
    }
}

// Every slide has the same speed, so slides of one cell that start in one frame end in one frame.
engine::Tween ConveyerBeltPanel::Slide(Item* it, engine::Vec3 to) {
    engine::Transform* tr = it->transform();
    engine::Tweens::Kill(tr);
    return engine::Tweens::Move(tr, to, kCellTime).SetEase(engine::Ease::InOutQuad);
}

void ConveyerBeltPanel::ConveyerBeltMove_Mid(std::function<void()> Complete) {
    Board* up = Upstream();
    Item* src = up ? up->CoveyerItem : nullptr;
    if (!src || !m_Board) {
        if (Complete) Complete();
        return;
    }
    Board* cell = m_Board;
    // Both links change before the slide starts, so the board already holds the new state while
    // the picture is still moving.
    cell->m_item = src;
    src->m_Board = cell;
    Slide(src, cell->GetBoardPos()).OnComplete([src, cell, Complete] {
        // The piece may have gone to another cell during the slide; only one that still belongs
        // here is snapped into place.
        if (src->m_Board == cell) src->transform()->SetPosition(cell->GetBoardPos());
        cell->IsMatchingCheck = true;
        if (Complete) Complete();
    });
}

// Handles two pieces, the one arriving and the one leaving. When both are there Complete hangs on
// the leaving one, and the equal slide time covers the other.
void ConveyerBeltPanel::ConveyerBeltMove_End(std::function<void()> Complete) {
    if (!m_Board) {
        if (Complete) Complete();
        return;
    }
    Board* cell = m_Board;
    const ConveyerBeltDir outSide = m_ConveyerBeltInfo.Dir_Out;
    const float d = LayerOffset(outSide);
    const engine::Vec3 pos = cell->GetBoardPos();
    Board* up = Upstream();
    if (Item* src = up ? up->CoveyerItem : nullptr) {
        cell->m_item = src;
        src->m_Board = cell;
        engine::Transform* tr = src->transform();
        engine::Vec3 p = tr->position();
        // The whole slide runs on the shifted layer; the snap at its end takes the shift away
        // again.
        tr->SetPosition({p.x, p.y, p.z + d});
        Slide(src, {pos.x, pos.y, pos.z + d}).OnComplete([src, cell] {
            if (src->m_Board == cell) src->transform()->SetPosition(cell->GetBoardPos());
            cell->IsMatchingCheck = true;
        });
    }
    if (Item* out = cell->CoveyerItem) {
        engine::Transform* tr = out->transform();
        engine::Vec3 p = tr->position();
        tr->SetPosition({p.x, p.y, p.z + d});
        engine::Vec3 to = pos + SideOffset(outSide);
        to.z = pos.z + d;
        // The piece that runs off is not in any cell any more; it counts for no goal.
        if (out->m_Board == cell) out->m_Board = nullptr;
        // Destroyed only after the slide, because in the same move a start cell reads type, colour
        // and state from this piece through CoveyerItem.
        Slide(out, to).OnComplete([out, Complete] {
            out->Destroy();
            if (Complete) Complete();
        });
    } else if (Complete) {
        Complete();
    }
    PlayEffect();
}

void ConveyerBeltPanel::ConveyerBeltMove_Start(std::function<void()> Complete) {
    Item* src = m_EndBoard ? m_EndBoard->CoveyerItem : nullptr;
    if (!src || !m_Board) {
        if (Complete) Complete();
        return;
    }
    Board* cell = m_Board;
    // The piece now in the cell came from upstream (a closed loop has no start cell); keep it
    // and let the copy replace nothing: a start cell takes only the recycled piece.
    Item* it = cell->GenItem(src->m_ItemType, src->m_Color, false, false);
    if (!it) {
        if (Complete) Complete();
        return;
    }
    // GenItem passes on only type and colour; Copy brings the rest, such as the eat count of a
    // ZivavUva.
    it->Copy(src);
    const ConveyerBeltDir inSide = m_ConveyerBeltInfo.Dir_In;
    const float d = LayerOffset(inSide);
    const engine::Vec3 pos = cell->GetBoardPos();
    engine::Vec3 from = pos + SideOffset(inSide);
    from.z = pos.z + d;
    engine::Transform* tr = it->transform();
    // A killed tween leaves the scale wherever it had got to, so the scale is put back to 1 before
    // the piece is moved outside the cell.
    engine::Tweens::Kill(tr);
    tr->SetLocalScale({1, 1, 1});
    it->m_CreateAnim = false;
    tr->SetPosition(from);
    Slide(it, {pos.x, pos.y, pos.z + d}).OnComplete([it, cell, Complete] {
        if (it->m_Board == cell) it->transform()->SetPosition(cell->GetBoardPos());
        cell->IsMatchingCheck = true;
        if (Complete) Complete();
    });
    PlayEffect();
}

void ConveyerBeltPanel::PlayEffect() {
    if (!m_Particle || !m_Particle->activeSelf()) return;
    engine::Transform* tr = m_Particle->transform();
    tr->SetLocalScale({1, 1, 1});
    // Grows for 0.3 s, holds for 0.5 s and shrinks for 0.2 s, so the pulse outlasts the 0.6 s
    // slide.
    auto seq = engine::Tweens::NewSequence();
    seq.Append(engine::Tweens::Scale(tr, engine::Vec3{1.5f, 1.5f, 1}, 0.3f).SetEase(engine::Ease::OutBack));
    seq.AppendInterval(0.5f);
    seq.Append(engine::Tweens::Scale(tr, engine::Vec3{1, 1, 1}, 0.2f).SetEase(engine::Ease::InBack));
}
