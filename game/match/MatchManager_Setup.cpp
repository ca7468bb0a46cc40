// Setting a level up from its file: the cells, their panels, the colour pool and the field's
// place on the screen.
#include <algorithm>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "game/board/Board.h"
#include "game/board/Border.h"
#include "game/board/GravityDisplayer.h"
#include "game/board/ItemManager.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/match/MissionManager.h"
#include "game/presentation/RewardBox.h"
#include "game/presentation/TutorialManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/services/FirebaseManager.h"
#include "game/ui/StageItemManager.h"

namespace {
// Distance between neighbouring cell centres. Columns step right by it and rows step down, so cell
// (2, 3) lies at x = 2 * kPitch, y = -3 * kPitch in the field.
constexpr float kPitch = MatchDefine::BoardWidth;
}  // namespace

// Takes over the level and builds the play state from it. m_StageIndex is read here but not set,
// so it must already name this stage. The order of the settings matters: the colour pool is filled
// before CrazyLevelSetting changes it, the cells are initialised before PanelSetting puts panels
// on them, and the field is placed last because its position depends on which cells turned out
// empty.
void MatchManager::StartGame(Stage stage) {
    if (TutorialManager::Instance) TutorialManager::Instance->Tutorial_Abort();  // before its windows go back to the pool
    if (StageItemManager::Instance) StageItemManager::Instance->NowPlayStage = m_StageIndex;
    if (ObjectPool::Instance) ObjectPool::Instance->Restore_All();
    SoundManager::Instance()->PlayBGM(engine::Random::Logic().Range(0, 2) == 0 ? "play_bgm1" : "play_bgm2", true,
                                      true, 0);
    m_CSD = std::move(stage);
    engine::Log::Info("stage " + std::to_string(m_StageIndex) + ": play starts");
    // Comes before BoardSetting, so the cells are initialised from a stage that already has its
    // gravity.
    if (!m_CSD->isUseGravity) m_CSD->CreateGravity();
    StepInit();
    VariableInit();
    if (m_itemMgr || ItemManager::Instance) (m_itemMgr ? m_itemMgr : ItemManager::Instance)->Init();
    if (UI_ThreeMatch::Instance) UI_ThreeMatch::Instance->UI_Init();
    // MissionSetting keeps a pointer to this Stage, rewrites its goal counts and later spends its
    // limit_Move, so m_CSD has to stay in place while the stage is played.
    if (MissionManager::Instance) MissionManager::Instance->MissionSetting(*m_CSD);
    MissionPopupSetting();
    StageSetting();
    CrazyLevelSetting();
    BoardSetting();
    PanelSetting();
    StartRoutine(RegenMatches(*m_CSD, false));
    BoardPosionSetting();
    GravityDisplayer::ClearData();
    if (RewardBox) RewardBox->ReStart();
    SetMatchState(MatchState::PrepareGame);
    IsPlaytimeChk = true;
    GameStartTime = float(engine::Time::realtimeSinceStartup());
    if (FirebaseManager* fb = FirebaseManager::Instance) {
        // Stays 0 when there is no saved game data, and the event is then sent with no earlier
        // plays.
        int plays = 0;
        if (GameManager::Instance && GameManager::Instance->m_GameData)
            plays = GameManager::Instance->m_GameData->SSD_GetData(m_StageIndex).m_totalPlayCnt;
        fb->Log_Retention_Play();
        fb->LogEvent_Enter(m_StageIndex, plays);
    }
    if (ObjectPool::Instance) ObjectPool::Instance->ClearPool();
}

// Makes the cells once; later stages reuse them, because BoardSetting calls this only while
// m_ListBoard is empty. The cells are stored row by row, each knowing its own X and Y.
void MatchManager::BoardCreate() {
    Board::RegisterTemplates();
    if (!m_gameField) {
        m_gameField = engine::GameObject::Create("m_gameField", transform());
        // The field stays hidden while it is filled; BoardPosionSetting shows it.
        m_gameField->SetActive(false);
    }
    if (!ObjectPool::Instance) {
        engine::Log::Error("the cells need the object pool");
        return;
    }
    m_ListBoard.clear();
    for (int y = 0; y < MatchDefine::MaxY; ++y)
        for (int x = 0; x < MatchDefine::MaxX; ++x) {
            Board* bd = ObjectPool::Instance->GetObject<Board>(Board_Prefab, m_gameField->transform());
            if (!bd) {
                engine::Log::Error("no cell template '" + Board_Prefab + "'");
                // A half-filled list would pass for a finished board. Emptied, it makes
                // BoardSetting try again at the next start.
                m_ListBoard.clear();
                return;
            }
            bd->X = x;
            bd->Y = y;
            bd->transform()->SetLocalPosition({kPitch * float(x), -kPitch * float(y), 0});
            m_ListBoard.push_back(bd);
        }
    m_HintBoard = -1;
}

// ---- colour pool -----------------------------------------------------------------------------

void MatchManager::StageSetting() {
    m_AppearColor.clear();
    if (!m_CSD) return;
    // The flags count from 0 and the colours from 1, so flag 0 turns on ColorType(1) and flag 5
    // ColorType(6).
    for (int i = 0; i < Stage::kColors; ++i)
        if (m_CSD->appearColor[size_t(i)]) m_AppearColor.push_back(ColorType(i + 1));
    if (m_AppearColor.empty()) {
        // A level that names no colour would have nothing to draw from: play it with all six.
        engine::Log::Warning("stage " + std::to_string(m_StageIndex) + " names no colour; all six are used");
        for (int i = 1; i <= Stage::kColors; ++i) m_AppearColor.push_back(ColorType(i));
    }
}

// Tells whether a colour may be made rarer or dropped without hurting the level: it must be in the
// pool, no goal may ask for it and no ring or cracker may depend on it.
bool MatchManager::TryCrazyLevelColor(ColorType color) const {
    if (std::find(m_AppearColor.begin(), m_AppearColor.end(), color) == m_AppearColor.end()) return false;
    if (!m_CSD) return true;
    if (m_CSD->isOrderNMission)
        for (const MissionInfo& m : m_CSD->missionInfo)
            if (static_cast<int>(m.kind) == static_cast<int>(color)) return false;
    // For rings and crackers the defence field holds a colour number, not a strength.
    for (const Pannels& p : m_CSD->panels)
        for (const PanelData& d : p.listinfo)
            if ((d.paneltype == PanelType::Ring || d.paneltype == PanelType::Cracker) &&
                d.defence == static_cast<int>(color))
                return false;
    return true;
}

// Eases a stage after repeated failures, trying colours from 6 down to 1. From 4 failures on, one
// colour becomes rare; from 9 on, another is first removed if the pool has at least 5. With 9
// failures and six free colours, colour 6 goes, colour 5 becomes the rare one and m_CrazyColorProb
// is 8.
void MatchManager::CrazyLevelSetting() {
    m_CrazyColorProb = 0;
    int f = 0;
    if (GameManager::Instance && GameManager::Instance->m_GameData)
        f = GameManager::Instance->m_GameData->SSD_GetData(m_StageIndex).m_failCnt;
    if (f < 4) return;
    if (f >= 9) {
        for (int c = 6; c >= 1; --c)
            if (TryCrazyLevelColor(ColorType(c))) {
                if (m_AppearColor.size() >= 5) std::erase(m_AppearColor, ColorType(c));
                break;
            }
    }
    for (int c = 6; c >= 1; --c)
        if (TryCrazyLevelColor(ColorType(c))) {
            // Tenths of the draws that leave the rare colour out: 3 after 4 failures, and 10,
            // which is every draw, after 11.
            m_CrazyColorProb = f - 1;
            // Moved to the back, because GetRandomColor leaves out the last entry.
            std::erase(m_AppearColor, ColorType(c));
            m_AppearColor.push_back(ColorType(c));
            break;
        }
}

// Draws a colour for a piece. Range excludes its upper bound, so Range(0, n - 1) passes over the
// last, rare colour. With five colours and m_CrazyColorProb 8, that colour comes up in 0.2 * 0.2 =
// 4% of draws instead of 20%.
ColorType MatchManager::GetRandomColor() {
    if (m_AppearColor.empty()) return ColorType::RED;
    const int n = int(m_AppearColor.size());
    if (m_CrazyColorProb <= 0) return m_AppearColor[size_t(engine::Random::Logic().Range(0, n))];
    const int r = engine::Random::Logic().Range(0, 10);
    // With a single colour in the pool there would be nothing left to draw from, hence n > 1.
    if (r < m_CrazyColorProb && n > 1) return m_AppearColor[size_t(engine::Random::Logic().Range(0, n - 1))];
    return m_AppearColor[size_t(engine::Random::Logic().Range(0, n))];
}

// ---- cells and panels ------------------------------------------------------------------------

void MatchManager::BoardSetting() {
    if (m_ListBoard.empty()) BoardCreate();
    // Without a level the cells are still initialised, with a null stage.
    Stage* stage = m_CSD ? &*m_CSD : nullptr;
    for (int y = 0; y < MatchDefine::MaxY; ++y)
        for (int x = 0; x < MatchDefine::MaxX; ++x)
            if (Board* bd = GetBoard(x, y)) bd->Init(x, y, stage);
    Board::Clear();
    Board::SpecialPanelDestory();
}

void MatchManager::PanelSetting() {
    if (!m_CSD) return;
    std::vector<Border::Point> outline;
    for (int y = 0; y < MatchDefine::MaxY; ++y)
        for (int x = 0; x < MatchDefine::MaxX; ++x) {
            Board* bd = GetBoard(x, y);
            if (!bd) continue;
            // The level lists its cells row by row, nine to a row: cell (3, 2) is entry 21.
            for (const PanelData& d : m_CSD->panels[size_t(x + 9 * y)].listinfo) {
                switch (d.paneltype) {
                    case PanelType::ConveyerBelt:
                    case PanelType::Warp_In:
                    case PanelType::Warp_Out:
                    case PanelType::FoodArrive:
                    case PanelType::JellyBearStart:
                        bd->GenSpecialPanel(d.paneltype, d.defence, d.value, d.addData);
                        break;
                    case PanelType::Default_Full:
                        bd->DefaultPanel(d.paneltype, d.defence, d.value, d.addData);
                        // The tests are independent, so a corner gets two masks: cell (0, 0) calls
                        // both MaskPanelX(kPitch) and MaskPanelY(-kPitch).
                        if (y == 0) bd->MaskPanelX(kPitch);
                        if (y == 8) bd->MaskPanelX(-kPitch);
                        if (x == 0) bd->MaskPanelY(-kPitch);
                        if (x == 8) bd->MaskPanelY(kPitch);
                        outline.push_back({x, y});
                        break;
                    default: bd->GenPanel(d.paneltype, d.defence, d.value, d.addData); break;
                }
            }
        }
    ConveyerBeltAddSetting();
    // Made once and kept; after that a new stage only gives it another outline.
    if (!m_border && m_gameField) {
        // The frame sits on the centre of cell (0, 0), its y axis down the rows, between the
        // floor and the pieces.
        engine::GameObject* go = engine::GameObject::Create("Border", m_gameField->transform());
        go->transform()->SetLocalPosition({0, 0, 0.5f});
        go->transform()->SetLocalScale({1, -1, 1});
        m_border = go->AddComponent<Border>();
    }
    if (m_border) m_border->SetBorderMesh(outline);
    m_ListDropStart.clear();
    for (Board* bd : m_ListBoard)
        if (bd->IsListDrop) m_ListDropStart.push_back(bd);
    // Drop starts are worked out only when no cell is marked as one.
    if (m_ListDropStart.empty()) GetBoardDropStartSetting();
    m_ListDropHead.clear();
    GetGravitySetting();
}

// Centres the used part of the board. L, R, T and B are its outermost columns and rows, with -1
// for none found. If only columns 2 to 8 are used, left is 2 and right is 0, so x = -2 * 0.36 -
// 2.88 = -3.6. Must run after PanelSetting, which decides which cells are empty.
void MatchManager::BoardPosionSetting() {
    if (!m_gameField) return;
    m_gameField->SetActive(true);
    int L = -1, R = -1, T = -1, B = -1;
    for (int y = 0; y < MatchDefine::MaxY; ++y)
        for (int x = 0; x < MatchDefine::MaxX; ++x) {
            Board* bd = GetBoard(x, y);
            if (!bd || bd->IsEmptyPanel()) continue;
            if (L < 0 || x < L) L = x;
            if (R < 0 || x > R) R = x;
            // Rows are visited from the top, so the first hit is the top row and the last one seen
            // is the bottom row.
            if (T < 0) T = y;
            B = y;
        }
    const int left = L < 0 ? 0 : L;
    const int right = R < 0 ? 0 : 8 - R;
    const int top = T < 0 ? 0 : T;
    const int bottom = B < 0 ? 0 : 8 - B;
    TopEmptyCnt = top;
    BottomEmptyCnt = bottom;

    // The space between the play screen's top and bottom bars, in the board camera's world.
    float yTop = 0, yBottom = 0;
    UI_ThreeMatch* ui = UI_ThreeMatch::Instance;
    const bool anchored = ui && ui->BoardSpan(yTop, yBottom);
    if (!anchored && GameManager::Instance && GameManager::Instance->m_matchCamera) {
        engine::Camera* cam = GameManager::Instance->m_matchCamera;
        const float camY = cam->transform()->position().y;
        // With both ends at the camera's height, the midpoint used below is the camera's own y.
        yTop = camY;
        yBottom = camY;
    }
    m_gameField->transform()->SetPosition({float(right - left) * 0.36f - 2.88f,
                                           0.1f + (yTop + yBottom) / 2 + 2.88f + float(top - bottom) * 0.36f, 0});
    SetBackgroundSize();  // the background stays on the camera when the field moves
}
