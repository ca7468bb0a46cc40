/*
 * Builds the pieces of the board from a table of per-kind data and decides from stage rules and
 * running counters when a counted kind may appear. Awake registers a builder for each table row;
 * CreateItem later looks up the kind's template name in the list filled by the constructor and
 * takes an instance from the object pool, or instantiates one when there is no pool. The spawn
 * tests share one rule function that works on a kind's interval, spawn count and created flag, and
 * the per-move apply functions read that flag to restart or advance the interval. Without a
 * current stage each spawn test answers false.
 */
#include "game/board/ItemManager.h"

#include <cctype>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/text/TextMesh.h"
#include "game/board/Board.h"
#include "game/board/Item.h"
#include "game/board/items/GoalItems.h"
#include "game/board/items/NormalItem.h"
#include "game/board/items/SpecialItems.h"
#include "game/board/items/ZivavUva.h"
#include "game/board/panels/LayeredPanels.h"
#include "game/board/panels/PassivePanels.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/Util.h"
#include "game/match/MatchManager.h"

using engine::GameObject;
using engine::Transform;

namespace {

// The board's touches: the colliders under the board camera, and only those on layers it draws.
// The UI's widgets have colliders too, placed in their own camera's world; read in the board's
// world they would land on cells and take those cells' touches (a banner ad at the top of the
// screen, made after the pieces, took the presses on the cells where its rectangle falls in
// board units, and a board whose only move was there could not be played on).
class BoardRaycaster : public engine::ColliderRaycaster {
public:
    // The camera comes in as a getter, not a pointer, so each touch uses the camera that is
    // current at that moment.
    explicit BoardRaycaster(std::function<engine::Camera*()> camera)
        : ColliderRaycaster(kPriorityBoard), m_camera(std::move(camera)) {
        // The callback captures this, so the raycaster must stay at one address; the manager holds
        // it through a unique_ptr.
        SetScreenToWorld([this](engine::Vec2 s) {
            engine::Camera* cam = m_camera();
            // With no camera the screen coordinates pass through unchanged as world coordinates.
            return cam ? cam->ScreenToWorldPoint({s.x, s.y, 0}) : engine::Vec3{s.x, s.y, 0};
        });
    }
    // The mask is refreshed before each cast, so a change of camera or of its culling mask takes
    // effect on the next touch. Without a camera every layer is let through.
    void Raycast(engine::Vec2 screen, std::vector<engine::PointerHit>& hits) override {
        const engine::Camera* cam = m_camera();
        SetLayerMask(cam ? cam->cullingMask() : 0xFFFFFFFFu);
        ColliderRaycaster::Raycast(screen, hits);
    }

private:
    std::function<engine::Camera*()> m_camera;
};

// What a kind's template carries besides its class and sprites.
struct ItemTemplateData {
    ItemType type;
    // The table rows fill these fields by position, so a field inserted here shifts the values of
    // every row unless the rows are changed too.
    bool match, switch_, drop, brust, around, nextItem;
    int destroyScore, createScore;
    bool coloured;  // one sprite per colour (else one sprite, the colour is None)
};

// Scores: a plain piece 20 (a three-match makes 60); special pieces score more when created
// and when burst; goal pieces are worth a little more than a plain piece.
constexpr ItemTemplateData kTemplateData[] = {
    // type                 match  switch drop   brust  around next   destroy create coloured
    {ItemType::Normal, true, true, true, true, false, false, 20, 0, true},
    {ItemType::Butterfly, true, true, true, true, false, false, 60, 100, true},
    {ItemType::Line_X, true, true, true, true, false, false, 60, 120, true},
    {ItemType::Line_Y, true, true, true, true, false, false, 60, 120, true},
    {ItemType::Line_C, true, true, true, true, false, false, 60, 150, true},
    {ItemType::Bomb, true, true, true, true, false, false, 60, 150, true},
    {ItemType::Rainbow, false, true, true, true, false, false, 100, 200, false},
    {ItemType::Donut, false, true, true, true, true, false, 100, 0, false},
    {ItemType::Spiral, false, true, true, true, true, false, 100, 0, false},
    {ItemType::JellyBear, true, true, true, true, false, false, 100, 0, true},
    {ItemType::TimeBomb, true, true, true, true, false, false, 60, 0, true},
    {ItemType::Mystery, true, true, true, true, false, true, 60, 0, true},
    {ItemType::Chameleon, true, true, true, true, false, false, 40, 0, true},
    {ItemType::ZivavUva, true, true, true, false, false, false, 0, 0, true},
    {ItemType::Ghost, false, true, true, true, false, false, 100, 100, false},
    {ItemType::Key, true, true, true, true, false, false, 40, 0, true},
    {ItemType::BonusCross, false, true, true, true, false, false, 100, 0, false},
    {ItemType::BonusBomb, false, true, true, true, false, false, 100, 0, false},
    {ItemType::Misson_Food1, false, true, true, false, false, false, 200, 0, false},
    {ItemType::Misson_Food2, false, true, true, false, false, false, 200, 0, false},
    {ItemType::Misson_Food3, false, true, true, false, false, false, 200, 0, false},
    {ItemType::Misson_Food4, false, true, true, false, false, false, 200, 0, false},
    {ItemType::Misson_Food5, false, true, true, false, false, false, 200, 0, false},
    {ItemType::Misson_Food6, false, true, true, false, false, false, 200, 0, false},
};

// Linear search by kind. Null means the kind has no row; BuildPiece then builds nothing and
// SpriteName falls back to the plain item name.
const ItemTemplateData* TemplateDataOf(ItemType type) {
    for (const ItemTemplateData& s : kTemplateData)
        if (s.type == type) return &s;
    return nullptr;
}

// Attaches the class that belongs to the kind. Each kind listed in kTemplateData needs a case
// here, because BuildPiece writes the row's values through the returned pointer.
Item* AddPieceComponent(GameObject* go, ItemType type) {
    switch (type) {
        case ItemType::Normal:
            return go->AddComponent<NormalItem>();
        case ItemType::Butterfly:
            return go->AddComponent<ButterFlyItem>();
        case ItemType::Line_X:
            return go->AddComponent<LineXItem>();
        case ItemType::Line_Y:
            return go->AddComponent<LineYItem>();
        case ItemType::Line_C:
            return go->AddComponent<LineCItem>();
        case ItemType::Bomb:
            return go->AddComponent<BombItem>();
        case ItemType::Rainbow:
            return go->AddComponent<RainbowItem>();
        case ItemType::Donut:
            return go->AddComponent<DonutItem>();
        case ItemType::Spiral:
            return go->AddComponent<SpiralItem>();
        case ItemType::JellyBear:
            return go->AddComponent<JellyBearItem>();
        case ItemType::TimeBomb:
            return go->AddComponent<TimeBombItem>();
        case ItemType::Mystery:
            return go->AddComponent<MysteryItem>();
        case ItemType::Chameleon:
            return go->AddComponent<ChameleonItem>();
        case ItemType::ZivavUva:
            return go->AddComponent<ZivavUva>();
        case ItemType::Ghost:
            return go->AddComponent<GhostItem>();
        case ItemType::Key:
            return go->AddComponent<KeyItem>();
        case ItemType::BonusCross:
            return go->AddComponent<BonusCrossItem>();
        case ItemType::BonusBomb:
            return go->AddComponent<BonusBombItem>();
        // The six food kinds share one class; what sets their templates apart is the name and the
        // sprite derived from the kind.
        case ItemType::Misson_Food1:
        case ItemType::Misson_Food2:
        case ItemType::Misson_Food3:
        case ItemType::Misson_Food4:
        case ItemType::Misson_Food5:
        case ItemType::Misson_Food6:
            return go->AddComponent<FoodItem>();
        default:
            return nullptr;
    }
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which a plain char may hold.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The kinds with a second look: the chameleon changing colour, the full ZivavUva.
bool HasSecondLook(ItemType type) {
    return type == ItemType::Chameleon || type == ItemType::ZivavUva;
}

// Builds the tree in a fixed order: root, sprite child, collider, extras of the kind, piece
// component, then the row's values and sprite names. A kind without a row gives null before any
// object is created.
GameObject* BuildPiece(ItemType type, Transform* parent) {
    const ItemTemplateData* data = TemplateDataOf(type);
    if (!data) return nullptr;
    GameObject* go = GameObject::Create(std::string("Item_") + std::string(EnumName(type)), parent);
    // Built inactive so that the creation hook finds the whole tree; the pool activates it.
    go->SetActive(false);
    // The picture sits on a child, so scaling or shifting it leaves the collider on the root where
    // it is.
    GameObject* spriteObj = GameObject::Create("Sprite", go->transform());
    auto* sr = spriteObj->AddComponent<engine::SpriteRenderer>();
    sr->SetSortingLayer(engine::SortingLayer::Board);
    sr->SetMaskable(true);  // hidden outside the field, in holes and in empty spawners
    go->AddComponent<engine::BoxCollider2D>()->SetSize({0.72f, 0.72f});

    if (type == ItemType::TimeBomb) {
        // The count, on the picture so that it pulses with it.
        GameObject* count = GameObject::Create("Count", spriteObj->transform());
        count->transform()->SetLocalPosition({0, -0.04f, -0.01f});
        auto* tm = count->AddComponent<engine::TextMesh>();
        tm->SetSortingLayer(engine::SortingLayer::Board);
        tm->SetSortingOrder(2);
        tm->SetMaskable(true);
        tm->SetFontSize(30);
        tm->SetBoxSize({60, 36});
        tm->SetEffect(engine::TextEffect::Outline);
        tm->SetEffectColor(engine::Color(0.15f, 0.1f, 0.25f, 1));
    }
    if (type == ItemType::JellyBear) {
        // Added disabled, so the template's resting picture is not animated until something
        // enables it.
        auto* idle = spriteObj->AddComponent<UI2DSpriteAnimationEx>();
        idle->SetEnabled(false);
    }
    // The piece component comes after the sprite, the count and the idle animation, so those parts
    // already exist when it is attached.
    Item* item = AddPieceComponent(go, type);
    if (auto* bear = dynamic_cast<JellyBearItem*>(item))
        bear->List_AnimSprite = {"item_jellybear_blink", "item_jellybear_blink", "item_jellybear_hop",
                                 ItemManager::SpriteName(ItemType::JellyBear, ColorType::RED)};
    item->Match = data->match;
    item->Switch = data->switch_;
    item->Drop = data->drop;
    item->m_Brust = data->brust;
    item->ArountBrust = data->around;
    item->HaveNextItem = data->nextItem;
    item->DestoryScore = data->destroyScore;
    item->CreateScore = data->createScore;
    // Tells the piece to colour its one picture itself; for such kinds the names collected below
    // are all the same.
    item->m_TintSprite = ItemManager::IsTinted(type);
    if (data->coloured) {
        // Colours 1 to 6 are RED to ORANGE, so a colour's sprite sits at index colour - 1: colour
        // 3 is entry 2.
        for (int c = 1; c <= 6; ++c)
            item->List_KindSprite.push_back(ItemManager::SpriteName(type, static_cast<ColorType>(c)));
        // The second look follows the first six entries, giving twelve in all: colour 3 has its
        // normal look at index 2 and its second at 6 + 2 = 8. Reordering the two loops would swap
        // the looks.
        if (HasSecondLook(type))
            for (int c = 1; c <= 6; ++c)
                item->List_KindSprite.push_back(ItemManager::SpriteName(type, static_cast<ColorType>(c), 1));
    } else {
        // A colourless piece never changes its sprite by colour: the template shows it.
        item->List_KindSprite.push_back(ItemManager::SpriteName(type, ColorType::None));
        sr->SetSprite(item->List_KindSprite.front());
    }
    // The piece is returned still inactive; whoever instantiates the template has to activate it.
    return go;
}

}  // namespace

// ---- names and templates ---------------------------------------------------------------------------

std::string ItemManager::TemplateName(ItemType type) {
    // Registration and List_Item both take their names from here, which keeps the lookup in
    // CreateItem in step with the registered templates.
    return "board/item_" + Lower(EnumName(type));
}

std::string ItemManager::SpriteName(ItemType type, ColorType color, int) {
    const ItemTemplateData* data = TemplateDataOf(type);
    std::string kind = Lower(EnumName(type));
    // Decided before the colour is looked at, so colourless and tinted kinds accept any colour,
    // None included. A Key in any colour gives the same name.
    if (!data || !data->coloured || IsTinted(type)) return "item_" + kind;
    int c = int(color);
    // A kind with one picture per colour has no sprite for None or a value outside RED to ORANGE,
    // and gets an empty name.
    if (c < int(ColorType::RED) || c > int(ColorType::ORANGE)) return {};
    std::string colour = Lower(EnumName(color));
    if (type == ItemType::Normal) return "piece_" + colour;
    // Specials and the chameleon keep the plain piece's shape under their mark. The chameleon's
    // changing look is the same picture.
    return "piece_" + colour + "_" + kind;
}

// These kinds are still marked coloured in the table: they have a colour for matching, but share
// one picture between the six. A kind added here needs a single "item_" sprite instead of six
// "piece_" ones.
bool ItemManager::IsTinted(ItemType type) {
    switch (type) {
        case ItemType::TimeBomb:
        case ItemType::Mystery:
        case ItemType::Key:
        case ItemType::JellyBear:
        case ItemType::ZivavUva:
            return true;
        default:
            return false;
    }
}

const std::vector<ItemType>& ItemManager::PieceTypes() {
    // Built once, on the first call, in table order. A new table row therefore reaches both the
    // template registration and List_Item without further changes.
    static const std::vector<ItemType> types = [] {
        std::vector<ItemType> v;
        for (const ItemTemplateData& s : kTemplateData) v.push_back(s.type);
        return v;
    }();
    return types;
}

void ItemManager::RegisterTemplates() {
    for (ItemType type : PieceTypes())
        engine::Scene::RegisterTemplate(TemplateName(type),
                                        [type](Transform* parent) { return BuildPiece(type, parent); });
}

// ---- lifecycle ------------------------------------------------------------------------------------

ItemManager::ItemManager() {
    // The list is filled at construction, but the templates behind the names are registered in
    // Awake, so CreateItem checks for the template as well as the entry.
    for (ItemType type : PieceTypes()) List_Item.push_back({type, TemplateName(type)});
    // The order must follow ColorType from RED on, since GetColor reads entry colour - 1.
    m_itemColor = {
        engine::Color::FromHex(0xEF4654),  // red
        engine::Color::FromHex(0xFFD23F),  // yellow
        engine::Color::FromHex(0x5BCB5A),  // green
        engine::Color::FromHex(0x3F8FF2),  // blue
        engine::Color::FromHex(0xA866E6),  // purple
        engine::Color::FromHex(0xFF9433),  // orange
    };
}

ItemManager::~ItemManager() {
    // Cleared only while it still points here, so destroying an old manager does not wipe out one
    // that has taken its place.
    if (Instance == this) Instance = nullptr;
}

void ItemManager::Awake() {
    Instance = this;
    RegisterTemplates();
    // The getter asks BoardCamera on each touch, so a match camera set after Awake is picked up.
    m_Raycaster = std::make_unique<BoardRaycaster>([this] { return BoardCamera(); });
}

void ItemManager::Start() {
    // Read in Start rather than Awake; until then, and whenever this is null, the other methods
    // fall back to MatchManager::Instance.
    MatchMgr = MatchManager::Instance;
}

void ItemManager::OnDestroy() {
    // Dropped first because its camera getter holds a pointer to this manager.
    m_Raycaster.reset();
    if (Instance == this) Instance = nullptr;
}

// The match camera wins; before one is set, the camera that draws this object's layer is used, or
// layer 0 when there is no object.
engine::Camera* ItemManager::BoardCamera() const {
    if (GameManager::Instance && GameManager::Instance->m_matchCamera)
        return GameManager::Instance->m_matchCamera;
    return engine::Camera::ForLayer(gameObject() ? gameObject()->layer() : 0);
}

void ItemManager::Init() {
    TimeBomb_Interval = TimeBomb_SpawnCnt = 0;
    Donut_Interval = Donut_SpawnCnt = 0;
    Spiral_Interval = Spiral_SpawnCnt = 0;
    // A loaded table is kept for later levels. A failed load is logged and leaves the value empty,
    // so the next Init tries again.
    if (!m_MysteryData) {
        std::string reason;
        m_MysteryData = DataManager::LoadMysteryData(0, &reason);
        if (m_MysteryData)
            m_MysteryData->InitTotal();
        else
            Util::Debug::LogError("mystery weights not loaded: " + reason);
    }
    if (!m_S_TreeData) {
        std::string reason;
        m_S_TreeData = DataManager::LoadSTreeData(0, &reason);
        if (m_S_TreeData)
            m_S_TreeData->InitTotal();
        else
            Util::Debug::LogError("tree weights not loaded: " + reason);
    }
}

// Returns an active piece in the no-pool path; when the match manager or its field is not there
// yet, the parent is null.
GameObject* ItemManager::CreateItem(ItemType type) {
    const ItemObj* entry = nullptr;
    for (const ItemObj& o : List_Item)
        if (o.m_ItemType == type) {
            entry = &o;
            break;
        }
    if (!entry || !engine::Scene::HasTemplate(entry->m_ItemObj)) return nullptr;
    MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
    Transform* field = mm && mm->m_gameField ? mm->m_gameField->transform() : nullptr;
    if (ObjectPool::Instance) return ObjectPool::Instance->GetObject(entry->m_ItemObj, field);
    GameObject* go = engine::Scene::Instantiate(entry->m_ItemObj, field);
    // BuildPiece leaves its tree inactive, so without a pool the activation has to happen here.
    if (go) go->SetActive(true);
    return go;
}

// ---- spawn rules ----------------------------------------------------------------------------------

const Stage* ItemManager::CurrentStage() const {
    MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
    return mm && mm->m_CSD ? &*mm->m_CSD : nullptr;
}

// Runs the conditions as a chain of refusals; only a request that passes them all changes the
// counters, which come in by reference. A true answer therefore has to be followed by an actual
// spawn, or the count is used up for nothing.
bool ItemManager::SpawnTest(Board* bd, bool checkLine, const Stage::SpawnLine& line,
                            const Stage::SpawnLineY& lineY, int count, int maxExist, int minExist,
                            int& interval, int stageInterval, int& spawnCnt, int stageSpawnCnt, bool& created,
                            bool notInBonus, bool needBottle) {
    const Stage* stage = CurrentStage();
    if (!stage || !bd) return false;
    if (checkLine) {
        // The column is checked against the range before it is used as an index; a cell outside it
        // is refused.
        if (bd->X < 0 || bd->X >= Stage::kLines || !line[size_t(bd->X)]) return false;
        // A stage without the per-row lines in its file allows every row.
        if (stage->isUseGravity && lineY && (bd->Y < 0 || bd->Y >= Stage::kLines || !(*lineY)[size_t(bd->Y)]))
            return false;
    }
    if (needBottle && Board::ListBottlePanel.empty()) return false;
    // Tested before the minimum, so the maximum holds even if a stage sets a minimum above it.
    if (count >= maxExist) return false;
    if (interval < stageInterval) return false;
    // Below the minimum the per-interval allowance is ignored. With a minimum of 2 and an
    // allowance of 1 already used, one piece on the board still permits a spawn (1 < 2), while
    // three refuse it until the counter is reset.
    if (!(count < minExist || spawnCnt < stageSpawnCnt)) return false;
    if (notInBonus) {
        MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
        if (mm && mm->m_MatchState == MatchState::BonusTime) return false;
    }
    // The interval is left alone here, so further pieces may follow in the same move until the
    // allowance is used; IntervalApply restarts it at the next move.
    ++spawnCnt;
    created = true;
    return true;
}

// istop doubles as the line check: a creator panel passes false and skips the column and row
// filters. Spirals may also appear in bonus time.
bool ItemManager::IsCreateSpiral(Board* bd, bool istop) {
    const Stage* s = CurrentStage();
    if (!s) return false;
    return SpawnTest(bd, istop, s->SpiralSpawnLine, s->SpiralSpawnLineY, SpiralItem::m_Count,
                     s->Spiral_MaxExist, s->Spiral_MinExist, Spiral_Interval, s->Spiral_Interval,
                     Spiral_SpawnCnt, s->Spiral_SpawnCnt, Spiral_Create, false, false);
}

// The line filter is applied to every request; like spirals, donuts are allowed in bonus time.
bool ItemManager::IsCreateDonut(Board* bd) {
    const Stage* s = CurrentStage();
    if (!s) return false;
    return SpawnTest(bd, true, s->DonutSpawnLine, s->DonutSpawnLineY, DonutItem::m_Count, s->Donut_MaxExist,
                     s->Donut_MinExist, Donut_Interval, s->Donut_Interval, Donut_SpawnCnt, s->Donut_SpawnCnt,
                     Donut_Create, false, false);
}

// Same rule as the spiral, except that no time bomb is created in bonus time.
bool ItemManager::IsCreateTimeBomb(Board* bd, bool istop) {
    const Stage* s = CurrentStage();
    if (!s) return false;
    return SpawnTest(bd, istop, s->TimeBombSpawnLine, s->TimeBombSpawnLineY, TimeBombItem::m_Count,
                     s->TimeBomb_MaxExist, s->TimeBomb_MinExist, TimeBomb_Interval, s->TimeBomb_Interval,
                     TimeBomb_SpawnCnt, s->TimeBomb_SpawnCnt, TimeBomb_Create, true, false);
}

// Always filtered by the spawn lines and refused in bonus time.
bool ItemManager::IsCreateMystery(Board* bd) {
    const Stage* s = CurrentStage();
    if (!s) return false;
    return SpawnTest(bd, true, s->MysterySpawnLine, s->MysterySpawnLineY, MysteryItem::m_Count,
                     s->Mystery_MaxExist, s->Mystery_MinExist, Mystery_Interval, s->Mystery_Interval,
                     Mystery_SpawnCnt, s->Mystery_SpawnCnt, Mystery_Create, true, false);
}

bool ItemManager::IsCreateChameleon(Board* bd) {
    const Stage* s = CurrentStage();
    if (!s) return false;
    return SpawnTest(bd, true, s->ChameleonSpawnLine, s->ChameleonSpawnLineY, ChameleonItem::m_Count,
                     s->Chameleon_MaxExist, s->Chameleon_MinExist, Chameleon_Interval, s->Chameleon_Interval,
                     Chameleon_SpawnCnt, s->Chameleon_SpawnCnt, Chameleon_Create, true, false);
}

// The only kind that also needs a bottle panel on the board; without one no key is created, even
// below the minimum.
bool ItemManager::IsCreateKey(Board* bd, bool istop) {
    const Stage* s = CurrentStage();
    if (!s) return false;
    return SpawnTest(bd, istop, s->KeySpawnLine, s->KeySpawnLineY, KeyItem::m_Count, s->Key_MaxExist,
                     s->Key_MinExist, Key_Interval, s->Key_Interval, Key_SpawnCnt, s->Key_SpawnCnt,
                     Key_Create, true, true);
}

// Restarts at 1, not 0, because the move being applied already counts. With a stage interval of 3,
// a spawn is followed by 1, 2 and 3 on the next three moves, and the third allows the next one.
// Without a spawn the interval keeps growing, so a refused kind stays due.
void ItemManager::IntervalApply(int& interval, int& spawnCnt, bool& created) {
    if (created) {
        interval = 1;
        spawnCnt = 0;
        created = false;
    } else {
        ++interval;
    }
}

void ItemManager::Spiral_IntervalApply() {
    IntervalApply(Spiral_Interval, Spiral_SpawnCnt, Spiral_Create);
}
void ItemManager::Donut_IntervalApply() {
    IntervalApply(Donut_Interval, Donut_SpawnCnt, Donut_Create);
}
void ItemManager::TimeBomb_IntervalApply() {
    IntervalApply(TimeBomb_Interval, TimeBomb_SpawnCnt, TimeBomb_Create);
}
void ItemManager::Mystery_IntervalApply() {
    IntervalApply(Mystery_Interval, Mystery_SpawnCnt, Mystery_Create);
}
void ItemManager::Chameleon_IntervalApply() {
    IntervalApply(Chameleon_Interval, Chameleon_SpawnCnt, Chameleon_Create);
}
void ItemManager::Key_IntervalApply() {
    IntervalApply(Key_Interval, Key_SpawnCnt, Key_Create);
}

// ---- colours --------------------------------------------------------------------------------------

engine::Color ItemManager::GetColor(ColorType color) {
    int c = int(color);
    // The size is checked as well because m_itemColor is public and may hold fewer entries than
    // there are colours.
    if (c >= int(ColorType::RED) && c <= int(ColorType::ORANGE) && size_t(c - 1) < m_itemColor.size())
        return m_itemColor[size_t(c - 1)];
    // None gives a random entry, so repeated calls may differ; a caller that needs one steady
    // colour must keep the result.
    if (color == ColorType::None && !m_itemColor.empty())
        return m_itemColor[size_t(engine::Random::Looks().Range(0, int(m_itemColor.size())))];
    // White leaves a tinted picture as it is, for values with no entry.
    return engine::Color::White();
}
