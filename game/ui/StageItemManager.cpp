/*
 * Turns saved progress into a list of stage buttons and scrolls it to the stage that matters.
 * StageItemManager::Init clamps the save, rebuilds m_StageDatas and has the row objects placed and
 * refilled; after that the recycler refills rows through OnInitailizeItem. A row hands each button
 * a pointer into m_StageDatas, and the button derives its look from CompleteStage, which therefore
 * has to be set before any row is filled. Co_Positioning then picks the stage to show and, after a
 * finished game, starts the star replay.
 */
#include "game/ui/StageItemManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UISprite.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/core/StageSaveData.h"

namespace {
GameData* Data() { return GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr; }
}  // namespace

// --- one button ------------------------------------------------------------------------------

void StageItem::Start() {
    m_started = true;
    if (stageData)
        Init(stageData);
    else
        gameObject()->SetActive(false);
}

void StageItem::OnDisable() {
    // A replay cut short never reaches its own UnlockInput, so a lock taken under this button is
    // dropped here.
    if (GameManager::Instance) GameManager::Instance->ReleaseInput(this);
}

void StageItem::Init(StageData* data) {
    // A hidden button keeps its old stageData, which is why the list's search skips inactive rows.
    if (!data) {
        gameObject()->SetActive(false);
        return;
    }
    stageData = data;
    StageItemManager* sim = StageItemManager::Instance;
    const int complete = sim ? sim->CompleteStage : 0;
    // isOpen means cleared, not playable. With 12 stages complete, 12 is open, 13 is the current
    // stage and 14 is locked.
    data->isOpen = complete >= data->stageNum;
    data->startCount = (data->stageSaveData && data->isOpen) ? std::clamp(data->stageSaveData->m_bestStartCnt, 0, 3) : 0;
    // Faces and label colours change per row: stages 9 to 12 give (n - 1) / 4 = 2, and the
    // remainder wraps that row into a shorter list.
    const int row = (data->stageNum - 1) / 4;
    if (m_BackSprite && !m_backAtlasName.empty())
        m_BackSprite->SetSprite(m_backAtlasName[size_t(row % int(m_backAtlasName.size()))]);
    if (m_StageNum) {
        if (data->isOpen && !m_labelColors.empty())
            m_StageNum->SetColor(m_labelColors[size_t(row % int(m_labelColors.size()))]);
        else if (!data->isOpen)
            m_StageNum->SetColor(engine::Color(0.5f, 0.5f, 0.5f, 1));
        m_StageNum->SetText(std::to_string(data->stageNum));
    }
    const bool current = data->stageNum == complete + 1;
    if (m_Cover) {
        m_Cover->SetActive(!data->isOpen);
        // The current stage's cover is a glow that lets the tap through; a locked stage's
        // cover is a padlock that keeps it.
        if (auto* s = m_Cover->GetComponent<engine::UISprite>()) s->SetSprite(current ? "stage_ring" : "stage_lock");
        if (m_CoverBlock) m_CoverBlock->SetActive(!data->isOpen && !current);
    }
    if (m_StarObj) m_StarObj->SetActive(data->isOpen);
    if (m_Back) m_Back->SetActive(data->isOpen);
    if (m_Select) {
        m_Select->SetActive(current);
        if (current && m_StarObj) m_StarObj->SetActive(false);
    }
    for (size_t i = 0; i < m_Stars.size(); ++i) {
        engine::UISprite* star = m_Stars[i];
        const bool earned = int(i) < data->startCount;
        const auto& children = star->transform()->children();
        // A star with a child stays visible as the empty slot, and only the child shows whether it
        // was earned; a star without one is hidden itself.
        if (!children.empty()) {
            star->gameObject()->SetActive(true);
            children.front()->gameObject()->SetActive(earned);
        } else {
            star->gameObject()->SetActive(earned);
        }
    }
    gameObject()->SetActive(true);
}

void StageItem::StarDisplay() { StartRoutine(Co_StarDisplay()); }

engine::Routine StageItem::Co_StarDisplay() {
    GameManager* gm = GameManager::Instance;
    if (gm) gm->LockInput(this);
    const int target = stageData ? stageData->startCount : 0;
    if (m_StarObj) m_StarObj->SetActive(true);
    for (auto* s : m_Stars) s->gameObject()->SetActive(false);
    for (size_t i = 0; i < m_Stars.size(); ++i) {
        co_await engine::WaitForNextFrame();
        if (int(i) < target) {
            m_Stars[i]->gameObject()->SetActive(true);
            const auto& children = m_Stars[i]->transform()->children();
            if (!children.empty()) children.front()->gameObject()->SetActive(true);
        }
        SoundManager::Instance()->PlayEffect("star_c");
        co_await engine::WaitForSeconds(0.3f);
    }
    if (GameManager::Instance) GameManager::Instance->UnlockInput(this);
}

// Does not test for a locked stage; m_CoverBlock keeps the taps off those buttons.
void StageItem::OnStageStartButtonClick() {
    if (!stageData) return;
    SoundManager::Instance()->PlayEffect("play_click");
    if (GameManager* gm = GameManager::Instance) {
        gm->SetGameState(GAMESTATE::ThreeMatch);
        gm->GameStart(stageData->stageNum);
    }
}

// --- one row -----------------------------------------------------------------------------------

void StageItemLine::Init(const std::vector<StageData*>* stages) {
    for (size_t i = 0; i < Items.size(); ++i) {
        StageData* d = (stages && i < stages->size()) ? (*stages)[i] : nullptr;
        Items[i]->Init(d);
        gameObject()->SetActive(d != nullptr);
    }
}

StageItem* StageItemLine::FindStageToStageIndex(int stage) const {
    for (StageItem* item : Items)
        if (item->stageData && item->stageData->stageNum == stage) return item;
    return nullptr;
}

// --- the list --------------------------------------------------------------------------------

StageItemManager::StageItemManager() {
    if (!Instance) Instance = this;
}

StageItemManager::~StageItemManager() {
    if (Instance == this) Instance = nullptr;
}

// One past the last stage is valid and means all cleared: with 300 stages a saved 450 becomes 301,
// and a saved 0 becomes 1.
int StageItemManager::ClampedCurrentStage(int saved) const { return std::clamp(saved, 1, LastStage + 1); }

void StageItemManager::Init(bool bRefresh) {
    if (m_WrapContent && !m_WrapContent->onInitItem)
        m_WrapContent->onInitItem = [this](engine::GameObject* row, int slot, int index) {
            OnInitailizeItem(row, slot, index);
        };
    GameData* gd = Data();
    if (gd) {
        const int sane = ClampedCurrentStage(gd->gameInfo.currentStage);
        if (sane != gd->gameInfo.currentStage)
            engine::Log::Warning("StageItemManager: the saved stage " + std::to_string(gd->gameInfo.currentStage) +
                                 " is out of range; using " + std::to_string(sane));
        gd->gameInfo.currentStage = sane;
        CompleteStage = sane - 1;
    } else {
        CompleteStage = 0;
    }
    // Buttons hold pointers into this vector, and a larger size can move its storage, so
    // ListPostionSetting has to refill the rows afterwards.
    m_StageDatas.assign(size_t(std::max(LastStage, 0)), StageData{});
    for (int n = 1; n <= LastStage; ++n) {
        StageData& d = m_StageDatas[size_t(n - 1)];
        d.stageNum = n;
        d.stageSaveData = gd ? &gd->SSD_GetData(n) : nullptr;
    }
    if (m_WrapContent) {
        // Row indices run from 0 down to 1 - 300 / 4 = -74, and the row number is the absolute
        // value. The division counts full rows only, so LastStage is expected to be a multiple of
        // four.
        m_WrapContent->minIndex = 1 - LastStage / 4;
        m_WrapContent->maxIndex = 0;
    }
    ListPostionSetting(CompleteStage);
    if (bRefresh && m_WrapContent) m_WrapContent->RefreshAll();
    if (gameObject()->activeInHierarchy()) StartPositioning();
}

int StageItemManager::PostionToIndex(float y) const {
    // Rows lie at negative y, so the sign is dropped: y = -510 at a pitch of 170 is row 3.
    // Rounding absorbs small float errors.
    const double r = std::nearbyint(double(y) / double(m_RowPitch));  // halves to even
    return std::abs(int(r));
}

void StageItemManager::ListPostionSetting(int stage) {
    const float H = m_PanelHeight, P = m_RowPitch;
    // Up to stage 15 the list stays at the top; beyond that the panel moves up one pitch for every
    // four stages. With H = 800 and P = 170, top is 400 - 85 - 110 = 205. Stage 40 gives a shift
    // of (10 - 3) * 170 = 1190 and panelY = 1395, so the first row lands at 205 - 1395 = -1190,
    // which is row 7. Stage 40 is in row 9, two rows lower.
    float top = H / 2 - P / 2 - 110;
    const float shift = float(stage / 4 - 3) * P;
    const float panelY = shift > 0 ? top + shift : top;
    const int k = PostionToIndex(panelY);
    const int R = LastStage / 4;
    if (k + 4 >= R) top -= float(k - R + 3) * P;
    // The panel moves before the rows, because ItemAllRePostion subtracts the panel's position.
    if (m_ScrollView)
        m_ScrollView->MoveTo({0, panelY});
    else if (m_SpringPnael) {
        m_SpringPnael->transform()->SetLocalPosition({0, panelY, 0});
        m_SpringPnael->SetClipOffset({0, -panelY});
    }
    ItemAllRePostion(0, top, 0);
    ItemAllUpdata();
}

void StageItemManager::ItemAllRePostion(float x, float y, float z) {
    engine::Vec3 p = m_SpringPnael ? m_SpringPnael->transform()->localPosition() : engine::Vec3{};
    for (size_t i = 0; i < m_NewStageItemLines.size(); ++i)
        m_NewStageItemLines[i]->transform()->SetLocalPosition(
            {x - p.x, y - p.y - float(i) * m_RowPitch, z - p.z});
}

void StageItemManager::ItemAllUpdata() {
    const int n = 4;
    const int count = int(m_StageDatas.size());
    for (StageItemLine* line : m_NewStageItemLines) {
        const int k = PostionToIndex(line->transform()->localPosition().y);
        // A row is shown only if its fourth stage exists: of 300 stages row 74 ends at index 299,
        // while row 75 would need 303 and is hidden.
        if (n + k * n - 1 < count) {
            std::vector<StageData*> stages;
            for (int i = 0; i < n; ++i) stages.push_back(&m_StageDatas[size_t(k * n + i)]);
            line->Init(&stages);
        } else {
            line->Init(nullptr);
        }
    }
}

void StageItemManager::OnInitailizeItem(engine::GameObject* row, int slot, int rowIndex) {
    (void)slot;
    auto* line = row->GetComponent<StageItemLine>();
    if (!line) return;
    const int n = int(line->Items.size());
    const int count = int(m_StageDatas.size());
    // INT_MIN has no positive counterpart in int, so it is kept away from std::abs and hides the
    // row.
    if (rowIndex != INT_MIN) {
        const int k = std::abs(rowIndex);
        if (k * n < count) {
            std::vector<StageData*> stages;
            for (int i = 0; i < n && k * n + i < count; ++i) stages.push_back(&m_StageDatas[size_t(k * n + i)]);
            line->Init(&stages);
            return;
        }
    }
    line->Init(nullptr);
}

StageItem* StageItemManager::FindStageToStageIndex(int stage) const {
    for (StageItemLine* line : m_NewStageItemLines)
        if (line->gameObject()->activeSelf())
            if (StageItem* item = line->FindStageToStageIndex(stage)) return item;
    return nullptr;
}

void StageItemManager::UpdateListAction() {
    if (!IsGameEndAction) return;
    // Cleared before the replay starts, so enabling the list again does not play it twice.
    IsGameEndAction = false;
    if (StageItem* item = FindStageToStageIndex(NowPlayEndStage)) item->StarDisplay();
    NowPlayEndStage = 0;
}

void StageItemManager::Start() {
    m_started = true;
    StartPositioning();
}

void StageItemManager::OnEnable() {
    if (m_started) StartPositioning();
}

void StageItemManager::OnDisable() { StopAllRoutines(); }

void StageItemManager::StartPositioning() {
    // Init, Start and OnEnable can all get here, and an older routine could still be waiting for
    // its own stage.
    StopAllRoutines();
    StartRoutine(Co_Positioning());
}

engine::Routine StageItemManager::Co_Positioning() {
    co_await engine::WaitForNextFrame();
    int s = 1;
    bool reposition = false;
    // With no game played the list goes to the last cleared stage, after a finished game to that
    // stage, otherwise to the stage last started. Apart from the finished game and the first run,
    // it moves only if the stage is on no active row.
    if (NowPlayStage <= 0 && NowPlayEndStage <= 0) {
        s = CompleteStage;
        reposition = !FindStageToStageIndex(s);
    } else if (IsGameEndAction) {
        if (NowPlayEndStage > 0) {
            s = NowPlayEndStage;
            reposition = true;
        }
    } else if (NowPlayStage > 0) {
        s = NowPlayStage;
        reposition = !FindStageToStageIndex(s);
    }
    if (m_bfirstInit) {
        reposition = true;
        m_bfirstInit = false;
    }
    if (reposition) {
        ListPostionSetting(s);
        if (m_WrapContent) m_WrapContent->WrapContent();
    }
    // Stage 0 (nothing cleared yet) is on no button: the wait idles until the list goes away.
    co_await engine::WaitUntil([this, s] { return FindStageToStageIndex(s) != nullptr; });
    UpdateListAction();
}
