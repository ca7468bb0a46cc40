// The world map's stage list: 300 stages as buttons in rows of four on the UI kit's row
// recycler, so only a handful of row objects exist and each is refilled for its position.
// Each button shows the number, a face that changes every row, and the stars earned (cleared
// stages), the current-stage marker, or a lock cover (which also keeps the tap off the button).
//
// The list manager also keeps the progress others read: CompleteStage (stages cleared = the
// highest unlocked stage − 1), NowPlayStage (set when a stage starts), the stage waiting for
// its star replay, LastStage (300), isLastStage and isNewStage.
//
// The saved highest stage is not trusted: Init clamps it to 1 … LastStage + 1, so a damaged or
// foreign save opens a sane map.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/object/GameObject.h"
#include "engine/routine/Routine.h"

namespace engine {
class UILabel;
class UIPanel;
class UIRowRecycler;
class UIScrollView;
class UISprite;
}  // namespace engine
class StageSaveData;

struct StageData {
    int stageNum = 0;
    StageSaveData* stageSaveData = nullptr;
    int startCount = 0;
    bool isOpen = false;
};

class StageItem : public engine::Component {
public:
    StageData* stageData = nullptr;
    std::vector<engine::UISprite*> m_Stars;
    engine::GameObject* m_StarObj = nullptr;
    engine::GameObject* m_Cover = nullptr;
    engine::GameObject* m_CoverBlock = nullptr;  // takes the taps on a locked stage
    engine::GameObject* m_Back = nullptr;
    engine::GameObject* m_Select = nullptr;
    engine::UISprite* m_BackSprite = nullptr;
    engine::UILabel* m_StageNum = nullptr;
    std::vector<std::string> m_backAtlasName;
    std::vector<engine::Color> m_labelColors;

    void Init(StageData* data);
    void StarDisplay();
    void OnStageStartButtonClick();

protected:
    void Start() override;
    void OnDisable() override;

private:
    engine::Routine Co_StarDisplay();
    bool m_started = false;
};

class StageItemLine : public engine::Component {
public:
    std::vector<StageItem*> Items;
    void Init(const std::vector<StageData*>* stages);
    StageItem* FindStageToStageIndex(int stage) const;
};

class StageItemManager : public engine::Component {
public:
    static inline StageItemManager* Instance = nullptr;

    std::vector<StageData> m_StageDatas;
    std::vector<StageItemLine*> m_NewStageItemLines;
    engine::UIRowRecycler* m_WrapContent = nullptr;
    engine::UIPanel* m_SpringPnael = nullptr;
    engine::UIScrollView* m_ScrollView = nullptr;
    float m_RowPitch = 170.0f;  // P
    float m_PanelHeight = 800.0f;  // H

    int CompleteStage = 0;
    int NowPlayStage = 0;
    int NowPlayEndStage = 0;
    int LastStage = 300;
    bool IsGameEndAction = false;
    bool m_bfirstInit = true;

    StageItemManager();
    ~StageItemManager() override;

    // All stages cleared (≥: a save that claims more than there are counts as all cleared).
    bool isLastStage() const { return CompleteStage >= LastStage; }
    bool isNewStage() const { return NowPlayStage == CompleteStage + 1; }
    // The highest unlocked stage made sane: 1 … LastStage + 1.
    int ClampedCurrentStage(int saved) const;

    void Init(bool bRefresh);
    void OnInitailizeItem(engine::GameObject* row, int slot, int rowIndex);
    void ListPostionSetting(int stage);
    void ItemAllRePostion(float x, float y, float z);
    void ItemAllUpdata();
    int PostionToIndex(float y) const;
    void UpdateListAction();
    StageItem* FindStageToStageIndex(int stage) const;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    engine::Routine Co_Positioning();
    void StartPositioning();
    bool m_started = false;
};
