// Conveyor-belt authoring: a left-button stroke with the belt brush lays a belt over the cells
// entered, the wheel turns its open ends, and a belt whose two ends come to face each other
// across neighbouring cells closes into a loop.
#include <cmath>

#include "game/editor/EBoard.h"
#include "game/editor/EditorComp.h"
#include "game/editor/EditorManager.h"

namespace {

struct CapPlace {
    engine::Vec2 pos;
    float angleZ;
};

CapPlace CapFor(ConveyerBeltDir side) {
    switch (side) {
        case ConveyerBeltDir::Left: return {{10, -40}, 90};
        case ConveyerBeltDir::Top: return {{40, -10}, 0};
        case ConveyerBeltDir::Right: return {{70, -40}, 90};
        case ConveyerBeltDir::Bottom: return {{40, -70}, 0};
    }
    return {{40, -40}, 0};
}

}  // namespace

ConveyerBeltDir EditorManager::GeDirOtherBoard(int from, int to) {
    const int fx = from % 9, fy = from / 9, tx = to % 9, ty = to / 9;
    if (tx < fx) return ConveyerBeltDir::Left;
    if (tx > fx) return ConveyerBeltDir::Right;
    return ty < fy ? ConveyerBeltDir::Top : ConveyerBeltDir::Bottom;
}

bool EditorManager::IsArroundBoard(int a, int b) {
    const int ax = a % 9, ay = a / 9, bx = b % 9, by = b / 9;
    return (ay == by && std::abs(ax - bx) == 1) || (ax == bx && std::abs(ay - by) == 1);
}

ConveyerBeltDir EditorManager::GetArroundDir(int from, int to) {
    const int fx = from % 9, fy = from / 9, tx = to % 9, ty = to / 9;
    if (tx == fx + 1 && ty == fy) return ConveyerBeltDir::Right;
    if (tx == fx - 1 && ty == fy) return ConveyerBeltDir::Left;
    if (ty == fy - 1 && tx == fx) return ConveyerBeltDir::Top;
    return ConveyerBeltDir::Bottom;
}

void EditorManager::ConveyerBeltSetting(engine::Vec2 release) {
    Comp* c = SelectComp();
    if (!c || c->m_CompType != CompType::Panel || static_cast<PanelComp*>(c)->m_PanelType != PanelType::ConveyerBelt)
        return;
    engine::Vec2 d{release.x - stratPos.x, release.y - stratPos.y};
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    const float x = len > 1e-5f ? d.x / len : 0.0f;
    if (List_EBoard.size() < 2) return;

    // A quick stroke can skip cells; a belt never links two cells that are not side by side,
    // so the stroke is cut at every such gap and each piece of it is a belt of its own.
    std::vector<std::vector<EBoard*>> runs(1);
    for (EBoard* cell : List_EBoard) {
        if (!runs.back().empty() && !IsArroundBoard(runs.back().back()->INDEX, cell->INDEX)) runs.emplace_back();
        runs.back().push_back(cell);
    }
    for (const auto& run : runs) {
        const size_t n = run.size();
        if (n < 2) continue;
        for (size_t k = 0; k < n; ++k) {
            ConveyerBeltInfo& info = run[k]->m_ConveyerBeltInfo;
            if (k == 0) {
                info.Type = ConveyerBeltType::Start;
                info.Dir_In = x < 0 ? ConveyerBeltDir::Right : ConveyerBeltDir::Left;
                info.Dir_Out = GeDirOtherBoard(run[0]->INDEX, run[1]->INDEX);
            } else if (k + 1 < n) {
                info.Type = ConveyerBeltType::Mid;
                info.Dir_In = GeDirOtherBoard(run[k]->INDEX, run[k - 1]->INDEX);
                info.Dir_Out = GeDirOtherBoard(run[k]->INDEX, run[k + 1]->INDEX);
            } else {
                info.Type = ConveyerBeltType::End;
                info.Dir_In = GeDirOtherBoard(run[k]->INDEX, run[k - 1]->INDEX);
                info.Dir_Out = x >= 0 ? ConveyerBeltDir::Right : ConveyerBeltDir::Left;
            }
            info.WaropIndex = run[0]->INDEX;
        }
        for (EBoard* cell : run) cell->ConveyerBeltUpdate(true);
    }
}

void EBoard::ConveyerBeltUpdate(bool save) {
    if (!HoldsBelt()) return;
    ConveyerBeltInfo& info = m_ConveyerBeltInfo;

    // 1. Straight or corner, turned to the belt's sides.
    const int in = int(info.Dir_In), out = int(info.Dir_Out);
    PanelUn_Img.shown = true;
    PanelUn_Img.pos = {40, -40};
    PanelUn_Img.nativeSize = false;
    if (std::abs(in - out) == 2) {
        PanelUn_Img.sprite = ConveyerBelt1;
        PanelUn_Img.angles = {0, 0, -90.0f * float(in)};
    } else {
        PanelUn_Img.sprite = ConveyerBelt2;
        if (Extensions::Next(info.Dir_Out) == info.Dir_In)
            PanelUn_Img.angles = {0, 0, -90.0f * float(in)};
        else
            PanelUn_Img.angles = {180, 0, 90.0f * float(in)};
    }

    // 2. A loop closes when the start's entry faces the end's cell and the end's exit faces
    // the start's cell, the two cells side by side. Only cells that carry a belt take part.
    // Showing a stored stage (save false) changes nothing.
    if (save && Edit_Mgr && info.Type != ConveyerBeltType::Mid) {
        const bool isStart = info.Type == ConveyerBeltType::Start;
        const ConveyerBeltType want = isStart ? ConveyerBeltType::End : ConveyerBeltType::Start;
        for (EBoard& other : Edit_Mgr->m_ListEBoard) {
            if (&other == this || !other.HoldsBelt()) continue;
            const ConveyerBeltInfo& o = other.m_ConveyerBeltInfo;
            if (o.Type != want || o.WaropIndex != info.WaropIndex) continue;
            // The first such cell in index order decides.
            if (EditorManager::IsArroundBoard(INDEX, other.INDEX)) {
                const ConveyerBeltDir towardOther = EditorManager::GetArroundDir(INDEX, other.INDEX);
                const ConveyerBeltDir towardThis = EditorManager::GetArroundDir(other.INDEX, INDEX);
                const bool facing = isStart ? (info.Dir_In == towardOther && o.Dir_Out == towardThis)
                                            : (info.Dir_Out == towardOther && o.Dir_In == towardThis);
                if (facing) {
                    other.m_ConveyerBeltInfo.Type = ConveyerBeltType::Mid;
                    info.Type = ConveyerBeltType::Mid;
                    other.ConveyerBeltUpdate(true);
                }
            }
            break;
        }
    }

    // 3. The end cap on the open side of a start or an end.
    if (info.Type == ConveyerBeltType::Mid) {
        PanelUn_Img_Sub.Hide();
    } else {
        const CapPlace cap = CapFor(info.Type == ConveyerBeltType::Start ? info.Dir_In : info.Dir_Out);
        PanelUn_Img_Sub.Show(ConveyerBelt3, engine::Color::White());
        PanelUn_Img_Sub.pos = cap.pos;
        PanelUn_Img_Sub.angles = {0, 0, cap.angleZ};
        PanelUn_Img_Sub.nativeSize = true;
    }

    if (save) SaveCopyData();
}
