/*
 * Shows tutorial pages over the play screen: a dim layer with windows cut over cells and HUD
 * objects, plus a talk box, arrow, finger and buttons. LoadPages fills List_TutoInfo;
 * Tutorial_Start picks the stage's unseen pages and Tutorial_Set puts up one at a time. A button
 * or a swap starts Co_Tutorial_End, which removes the page and, once the board waits, shows the
 * next or finishes. isTutorial holds from the first page to the end, also between pages, while
 * isDirty says that a page is on screen. CurrentInfo and List_CurrentInfo point into
 * List_TutoInfo, so a running tutorial must end before that list is replaced.
 */
#include "game/presentation/TutorialManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderMask.h"
#include "engine/res/Resources.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UILabel.h"
#include "engine/ui/UIPanel.h"
#include "engine/ui/UISprite.h"
#include "game/board/Board.h"
#include "game/board/GravityDisplayer.h"
#include "game/board/Item.h"
#include "game/board/UIMask.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectPool.h"
#include "game/core/SecurityPlayerPrefs.h"
#include "game/core/SoundManager.h"
#include "game/match/MatchManager.h"
#include "game/presentation/UI_ThreeMatch.h"
#include "game/ui/UiFactory.h"

using namespace engine;

namespace {

constexpr int kTextNext = 91;
constexpr int kTextSkip = 92;
constexpr int kTextGotIt = 93;
constexpr float kHalfCell = TutorialManager::kCellUnits / 2;
// Distance between neighbouring cells in the game field's local space; kCellUnits is the same
// distance in the tutorial layer.
constexpr float kPitch = MatchDefine::BoardWidth;

// The dim layer's panel depth: over the play screen's panels, under the windows (10 and up).
constexpr int kDimDepth = 7;
// One above the dim, so that the arrow, finger, talk box and buttons are drawn over it and not
// darkened.
constexpr int kContentDepth = 8;

void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// The dim background takes every press except those inside a window of the page: there the
// press falls through to the board or to the HUD object under the window.
class TutorialDimCollider : public Collider2D {
public:
    TutorialManager* owner = nullptr;
    // The test is turned round: any point outside the passing windows is a hit, whatever the
    // sprite's size. Without an owner nothing is hit, so the layer would take no presses.
    bool OverlapPoint(Vec2 world) const override { return owner && !owner->InWindow(world); }
};

ColorType ColorByName(const std::string& s) {
    // An unknown name becomes None instead of an error here; the seed loop in LoadPagesText then
    // applies its own range test.
    return EnumFromName<ColorType>(s).value_or(ColorType::None);
}

Vec2 ReadVec2(const nlohmann::json& j, const char* key) {
    // A missing key, a non-array or a wrong length falls back to the default value. Two entries
    // that are not numbers throw instead, and the catch in LoadPagesText rejects the whole text.
    if (!j.contains(key) || !j[key].is_array() || j[key].size() != 2) return {};
    return {j[key][0].get<float>(), j[key][1].get<float>()};
}

}  // namespace

TutorialManager::TutorialManager() {
    // Set in the constructor as well as in Awake, so the manager can be found while its object has
    // not been activated yet.
    Instance = this;
}

TutorialManager::~TutorialManager() {
    // The test keeps an old manager, destroyed late, from clearing the pointer to a newer one.
    if (Instance == this) Instance = nullptr;
}

void TutorialManager::Awake() {
    Instance = this;
    // The template is registered by name once and outlives this manager, so its builder captures
    // nothing. takeMask later gives each window its size and builds it again.
    if (!Scene::HasTemplate(PF_Mask)) {
        Scene::RegisterTemplate(PF_Mask, [](Transform* parent) {
            GameObject* go = GameObject::Create("TutorialMask", parent);
            if (parent) go->SetLayer(parent->gameObject()->layer());
            go->AddComponent<RenderMask>();
            auto* m = go->AddComponent<UIMask>();
            m->createBoxCollider = false;  // the window lets presses through
            m->depth = 0;
            m->Build();
            return go;
        });
    }
}

// --- data -------------------------------------------------------------------------------------

bool TutorialManager::LoadPagesText(const std::string& text, std::string* why) {
    // The text is taken whole or not at all: everything is read into local lists, and a failure
    // returns before the present pages or a running tutorial are touched. `why` may be null.
    auto fail = [&](const std::string& reason) {
        engine::Log::Error("tutorial pages: " + reason);
        if (why) *why = reason;
        return false;
    };
    // With exceptions turned off, a syntax error yields a discarded value, tested on the next
    // line.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    std::vector<TutorialInfo> pages;
    std::vector<int> unlock;
    try {
        // The position in this list is the booster slot and the value is its stage: [5, 8] opens
        // slot 0 at stage 5 and slot 1 at stage 8.
        if (j.contains("unlock"))
            for (const auto& v : j.at("unlock")) unlock.push_back(v.get<int>());
        for (const auto& p : j.value("pages", nlohmann::json::array())) {
            TutorialInfo info;
            // Fields read with at() are required and throw when absent, while value() supplies a
            // default. A value of the wrong type throws in both cases.
            info.m_Stage = p.at("stage").get<int>();
            info.m_Page = p.value("page", 0);
            info.m_TextTableIndex = p.value("text", 0);
            info.m_TalkBox_Hight = p.value("talk_y", 0.0f);
            info.m_ArrowBottom = p.value("arrow_bottom", false);
            info.m_BtnBottom = p.value("button_bottom", false);
            const std::string side = p.value("character", std::string("Right"));
            info.CharacterPosition = side == "Left"   ? TutorialCharacterPosition::Left
                                     : side == "None" ? TutorialCharacterPosition::None
                                                      : TutorialCharacterPosition::Right;
            for (const auto& c : p.value("cells", nlohmann::json::array())) {
                BoardInfo b;
                b.coordinate = {c.at("x").get<float>(), c.at("y").get<float>()};
                b.touch = c.value("touch", false);
                b.focus = c.value("focus", false);
                b.addPos = ReadVec2(c, "add_pos");
                b.addSize = ReadVec2(c, "add_size");
                info.List_MaskBoard.push_back(b);
            }
            for (const auto& t : p.value("targets", nlohmann::json::array())) {
                TargetInfo ti;
                ti.object = t.value("object", std::string());
                ti.index = t.value("index", 0);
                ti.touch = t.value("touch", false);
                ti.arrow = t.value("arrow", false);
                ti.bound = ReadVec2(t, "bound");
                const std::string type = t.value("type", std::string("ThreeMatch"));
                ti.type = type == "WorldMap" ? UIType::WorldMap : type == "Popup" ? UIType::Popup : UIType::ThreeMatch;
                info.List_MaskTarget.push_back(ti);
            }
            for (const auto& s : p.value("seeds", nlohmann::json::array())) {
                ColorType c = ColorByName(s.get<std::string>());
                if (c < ColorType::RED || c > ColorType::ORANGE)
                    return fail("stage " + std::to_string(info.m_Stage) + ": seed colour '" + s.get<std::string>() +
                                "' is not a piece colour");
                info.List_Seed.push_back(c);
            }
            pages.push_back(std::move(info));
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // CurrentInfo and List_CurrentInfo hold pointers to the old pages, so the tutorial has to end
    // before the move below destroys them.
    if (isTutorial) Tutorial_Abort();
    List_TutoInfo = std::move(pages);
    TutorialItemUnlockStage = std::move(unlock);
    return true;
}

bool TutorialManager::LoadPages() {
    std::optional<std::string> text = Resources::ReadFile("tutorial/pages.json");
    if (!text) {
        engine::Log::Error("tutorial pages: resources/tutorial/pages.json is missing; no stage shows a tutorial");
        return false;
    }
    return LoadPagesText(*text);
}

bool TutorialManager::IsSeen(int stage) {
    const std::string seen = SecurityPlayerPrefs::GetString(kSeenKey);
    // The bars on both sides keep stage 2 from matching inside "|12|".
    return seen.find("|" + std::to_string(stage) + "|") != std::string::npos;
}

void TutorialManager::MarkSeen(int stage) {
    if (stage < 0 || IsSeen(stage)) return;
    std::string seen = SecurityPlayerPrefs::GetString(kSeenKey);
    // The first entry needs an opening bar. Marking 3 and then 12 gives "|3|" and then "|3|12|".
    if (seen.empty()) seen = "|";
    seen += std::to_string(stage) + "|";
    SecurityPlayerPrefs::SetString(kSeenKey, seen);
    SecurityPlayerPrefs::Save();
}

void TutorialManager::RegisterTargets() {
    UI_ThreeMatch* ui = UI_ThreeMatch::Instance;
    // Without the HUD nothing is registered; Tutorial_Start calls this again at the next stage
    // start.
    if (!ui) return;
    for (const TutorialInfo& p : List_TutoInfo)
        for (const TargetInfo& t : p.List_MaskTarget) {
            if (t.object.empty()) continue;
            // An entry already listed for the same stage, page and index wins, so repeated calls
            // add nothing and targets listed beforehand are kept.
            const bool listed = std::any_of(ui->List_Tutorial_Target.begin(), ui->List_Tutorial_Target.end(),
                                            [&](const TutorialTarget& e) {
                                                return e.Stage == p.m_Stage && e.Page == p.m_Page && e.Index == t.index;
                                            });
            if (listed) continue;
            Transform* obj = ui->transform()->Find(t.object);
            if (!obj) {
                engine::Log::Warning("tutorial stage " + std::to_string(p.m_Stage) + ": no HUD object '" + t.object + "'");
                continue;
            }
            ui->List_Tutorial_Target.push_back({p.m_Stage, p.m_Page, t.index, obj->gameObject()});
        }
}

// --- the layer ----------------------------------------------------------------------------------

void TutorialManager::BuildLayer() {
    // The layer is built once, when the first page needs it, and is then hidden and shown again.
    if (Root) return;
    UISprite::RegisterBorder("tutorial_talk_box", UIBorder::All(32));
    Transform* self = transform();
    Root = ui::Node("TutorialRoot", self);
    auto* dimPanel = Root->AddComponent<UIPanel>();
    dimPanel->SetDepth(kDimDepth);
    dimPanel->SetMaskable(true);  // the windows cut through the dim
    UISprite* dim = ui::Sprite("Dim", Root->transform(), "ui_dim", {0, 0}, {640, 1136}, 1);
    // Anchored to the screen on its four sides, so the dim follows the real screen shape and not
    // the size given above.
    dim->SetAnchors(UIAnchorTarget::Screen, 0, 0, 0, 0);
    dim->SetColor(Color(0.08f, 0.03f, 0.10f, 0.66f));
    auto* col = dim->gameObject()->AddComponent<TutorialDimCollider>();
    col->owner = this;

    GameObject* content = ui::Node("Content", Root->transform());
    content->AddComponent<UIPanel>()->SetDepth(kContentDepth);
    Transform* ct = content->transform();

    Arrow = ui::Sprite("Arrow", ct, "tutorial_arrow", {0, 0}, {84, 60}, 20)->gameObject();
    Arrow->SetActive(false);
    Finger = ui::Sprite("Finger", ct, "tutorial_finger", {0, 0}, {96, 120}, 30);
    Finger->SetPivot({0.3f, 0.95f});  // the fingertip is the point
    Finger->gameObject()->SetActive(false);

    TalkBox = ui::Node("TalkBox", ct);
    ui::Sprite("box", TalkBox->transform(), "tutorial_talk_box", {0, 0}, {560, 190}, 10, UISpriteType::Sliced);
    m_talkLabel = ui::Label("text", TalkBox->transform(), {0, 0}, {400, 150}, 28, 12);
    m_talkLabel->SetMultiLine(true);
    m_talkLabel->SetOverflow(TextOverflow::ShrinkContent);
    Char_Left = ui::Sprite("Char_Left", TalkBox->transform(), "tutorial_chef", {-220, 40}, {150, 190}, 14)->gameObject();
    Char_Right = ui::Sprite("Char_Right", TalkBox->transform(), "tutorial_bun", {220, 40}, {150, 170}, 14)->gameObject();
    // The text keeps clear of the character on its side.
    TalkBox->SetActive(false);

    GameObject* buttons = ui::Node("Buttons", ct, {0, -330});
    UIButton* next = ui::TextButton("tutorial_next", buttons->transform(), kTextNext, {0, -50}, {210, 84}, 40,
                                    [this] { OnClick_Next(); }, "ui_button_green");
    UIButton* skip = ui::TextButton("tutorial_skip", buttons->transform(), kTextSkip, {0, -50}, {210, 84}, 40,
                                    [this] { OnClick_Skip(); }, "ui_button_grey");
    Btn_Next = next->gameObject();
    Btn_Skip = skip->gameObject();
    m_nextLabel = ui::FindLabel(Btn_Next, "caption");
    m_skipLabel = ui::FindLabel(Btn_Skip, "caption");
    Btn_Next->SetActive(false);
    Btn_Skip->SetActive(false);
    Root->SetActive(false);
}

// --- flow -------------------------------------------------------------------------------------

bool TutorialManager::Tutorial_Start(int stage, int start_page, int end_page) {
    // A tutorial still up from an earlier stage goes first: its gate must not reach this one.
    if (isTutorial || isDirty) Tutorial_Abort();
    MatchMgr = MatchManager::Instance;
    // The booster due at this stage is unlocked and saved before the pages are chosen, so it opens
    // even if the player has already seen them.
    ApplyItemCover(stage, true, true);
    RegisterTargets();
    List_CurrentInfo.clear();
    // Pages keep their order in List_TutoInfo; they are not sorted by number. Both ends of the
    // page range are included.
    if (showPages && !IsSeen(stage))
        for (const TutorialInfo& p : List_TutoInfo)
            if (p.m_Stage == stage && p.m_Page >= start_page && p.m_Page <= end_page) List_CurrentInfo.push_back(&p);
    if (!List_CurrentInfo.empty()) {
        CurrentInfoIndex = 0;
        engine::Log::Info("tutorial: stage " + std::to_string(stage) + ", " + std::to_string(List_CurrentInfo.size()) +
                          " page(s)");
        Tutorial_Set(List_CurrentInfo);
        return true;
    }
    // With no page to show, ClearPage will not run, so the HUD slot is refreshed here. `data` is
    // false because the unlock was stored above.
    ApplyItemCover(stage, false, true);
    return false;
}

Rect TutorialManager::CellRect(int c, int r) const {
    GameManager* gm = GameManager::Instance;
    MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
    Transform* field = mm && mm->m_gameField ? mm->m_gameField->transform() : nullptr;
    Transform* layer = Root ? Root->transform() : transform();
    if (field && gm && gm->m_matchCamera && gm->m_uICamera) {
        // The cell's rectangle on screen, taken into the layer.
        const float x = kPitch * float(c), y = -kPitch * float(r), h = kPitch / 2;
        Vec3 lo = field->TransformPoint({x - h, y - h, 0});
        Vec3 hi = field->TransformPoint({x + h, y + h, 0});
        lo = layer->InverseTransformPoint(Camera::ConvertWorldPoint(*gm->m_matchCamera, *gm->m_uICamera, lo));
        hi = layer->InverseTransformPoint(Camera::ConvertWorldPoint(*gm->m_matchCamera, *gm->m_uICamera, hi));
        // x and y are the lower left corner. The minimum and absolute values keep the size
        // positive even if a transform mirrors the corners.
        return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)};
    }
    // No cameras (a bare test scene): the layer's own scale of 69.5 units per cell.
    const Vec3 fp = field ? field->position() : Vec3{};
    const float fx = fp.x / kPitch, fy = fp.y / kPitch;
    // With the field at the origin, cell (2, 1) starts at x = 2 * 69.5 - 34.75 = 104.25 and y =
    // -69.5 - 34.75 = -104.25.
    return {(fx + float(c)) * kCellUnits - kHalfCell, (fy - float(r)) * kCellUnits - kHalfCell, kCellUnits, kCellUnits};
}

Board* TutorialManager::CellAt(const BoardInfo& b) const {
    MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
    return mm ? mm->GetBoard(int(b.coordinate.x), int(b.coordinate.y)) : nullptr;
}

void TutorialManager::Tutorial_Set(const std::vector<const TutorialInfo*>& pages) {
    // CurrentInfoIndex names the page to show next. When Co_Tutorial_End comes here after the last
    // page, the index equals the size and the tutorial counts as finished.
    if (CurrentInfoIndex >= int(pages.size())) {
        Tutorial_Init(false);
        return;
    }
    if (!Root) BuildLayer();
    CurrentInfo = pages[size_t(CurrentInfoIndex)];
    isTutorial = true;
    // From here on the index is the shown page's number counted from 1; the button choice below
    // relies on that.
    CurrentInfoIndex += 1;
    Root->SetActive(true);
    const TutorialInfo& info = *CurrentInfo;
    Transform* layer = Root->transform();

    // Talk box.
    for (const TweenRef& t : m_talkTweens) t.Kill();
    m_talkTweens.clear();
    if (info.m_TextTableIndex < 1) {
        Show(TalkBox, false);
    } else {
        Show(TalkBox, true);
        SoundManager::Instance()->PlayEffect("popup");
        Show(Char_Left, false);
        Show(Char_Right, false);
        // The box slides in from the character's side, or from the right when there is no
        // character.
        float x = 700;
        if (info.CharacterPosition == TutorialCharacterPosition::Left) {
            x = -700;
            Show(Char_Left, true);
        } else if (info.CharacterPosition == TutorialCharacterPosition::Right) {
            Show(Char_Right, true);
        }
        Transform* tb = TalkBox->transform();
        tb->SetLocalPosition({x, info.m_TalkBox_Hight, 0});
        if (UI_ThreeMatch::Instance && UI_ThreeMatch::Instance->m_topPoint) {
            // Never above the HUD's top point.
            const float top = UI_ThreeMatch::Instance->m_topPoint->position().y;
            Vec3 w = tb->position();
            if (w.y > top) tb->SetPosition({w.x, top, w.z});
        }
        // Only x is animated, so the height limited just above is kept.
        m_talkTweens.push_back(Tweens::MoveLocalX(tb, 0, 0.15f).SetEase(Ease::OutSine).SetLink(TalkBox->handle()));
        if (m_talkLabel) {
            m_talkLabel->SetText(ui::Text(info.m_TextTableIndex));
            // The text keeps clear of the character on its side.
            const float shift = info.CharacterPosition == TutorialCharacterPosition::Left    ? 60
                                : info.CharacterPosition == TutorialCharacterPosition::Right ? -60
                                                                                              : 0;
            m_talkLabel->transform()->SetLocalPosition({shift, 0, 0});
            m_talkLabel->SetSize({info.CharacterPosition == TutorialCharacterPosition::None ? 500.0f : 400.0f, 150});
        }
    }

    // TouchedCount counts the page's touch cells still to be used by a swap. HUD touch targets add
    // a finger point but are not counted here.
    TouchedCount = 0;
    m_touchPoints.clear();
    m_maskPass.clear();
    std::vector<Board*> focus;
    if (m_skipLabel) m_skipLabel->SetText(ui::Text(kTextSkip));

    // Takes a window from the pool for a rectangle given by its lower left corner and size. On
    // null the callers skip their entry, which keeps m_maskPass in step with List_Mask.
    auto takeMask = [this, layer](Rect r) -> GameObject* {
        GameObject* go = ObjectPool::Instance ? ObjectPool::Instance->GetObject(PF_Mask, layer) : nullptr;
        if (!go) {
            engine::Log::Error("tutorial: no mask window template '" + PF_Mask + "'");
            return nullptr;
        }
        go->SetLayer(Root->layer());
        go->transform()->SetLocalScale({1, 1, 1});
        go->transform()->SetLocalPosition({});
        go->transform()->SetLocalPosition({r.x, r.y, 0});
        if (auto* m = go->GetComponent<UIMask>()) {
            // A pooled window still has the size of its last use, so the new size must be set
            // before Build.
            m->size = {r.w, r.h};
            m->Build();
        }
        List_Mask.push_back(go);
        return go;
    };

    // Cell windows.
    for (const BoardInfo& b : info.List_MaskBoard) {
        const int c = int(b.coordinate.x), r = int(b.coordinate.y);
        Rect rect = CellRect(c, r);
        rect.x += b.addPos.x;
        // A positive add_pos y moves the window down, while add_size grows it right and up. To
        // widen a window by 1 on each side, use add_pos (-1, 1) and add_size (2, 2).
        rect.y -= b.addPos.y;
        rect.w += b.addSize.x;
        rect.h += b.addSize.y;
        if (!takeMask(rect)) continue;
        // Cell windows let presses through even if the cell is not a touch cell; TrySwitchingApply
        // is what tells which swaps belong to the page.
        m_maskPass.push_back(true);
        if (b.touch) {
            m_touchPoints.push_back({rect.x + rect.w / 2, rect.y + rect.h / 2, -10});
            TouchedCount += 1;
        }
        if (b.focus)
            if (Board* bd = CellAt(b); bd && bd->m_item) focus.push_back(bd);
    }

    // HUD windows.
    UI_ThreeMatch* hud = UI_ThreeMatch::Instance;
    for (const TargetInfo& t : info.List_MaskTarget) {
        if (t.type != UIType::ThreeMatch || !hud) continue;
        auto it = std::find_if(hud->List_Tutorial_Target.begin(), hud->List_Tutorial_Target.end(),
                               [&](const TutorialTarget& e) {
                                   return e.Stage == info.m_Stage && e.Page == info.m_Page && e.Index == t.index;
                               });
        if (it == hud->List_Tutorial_Target.end() || !it->Obj) continue;
        const Vec3 at = layer->InverseTransformPoint(it->Obj->transform()->position());
        // The object's position becomes the middle of the window, and `bound` is the full width
        // and height.
        const Rect rect{at.x - t.bound.x / 2, at.y - t.bound.y / 2, t.bound.x, t.bound.y};
        if (!takeMask(rect)) continue;
        // Only a touch target lets its presses through the layer; the others only show.
        m_maskPass.push_back(t.touch);
        const Vec3 centre{rect.x + rect.w / 2, rect.y + rect.h / 2, -10};
        if (t.touch) m_touchPoints.push_back(centre);
        if (t.arrow && Arrow) {
            // There is one arrow for the page, so a later target with an arrow takes it over from
            // an earlier one.
            for (const TweenRef& tw : m_arrowTweens) tw.Kill();
            m_arrowTweens.clear();
            Arrow->SetActive(true);
            Transform* a = Arrow->transform();
            // The gap is 50 units beyond the window's edge: a bound 100 high puts the arrow 100
            // from the centre.
            const float off = 50 + t.bound.y / 2;
            const float y = info.m_ArrowBottom ? centre.y - off : centre.y + off;
            a->SetPosition(layer->TransformPoint({centre.x, y, 0}));
            a->SetLocalRotationZ(info.m_ArrowBottom ? 90.0f : 270.0f);
            // The bob goes 20 units away from the target and back, without end.
            const float bob = a->localPosition().y + (info.m_ArrowBottom ? -20.0f : 20.0f);
            m_arrowTweens.push_back(Tweens::MoveLocalY(a, bob, 0.4f)
                                        .SetEase(Ease::InOutQuad)
                                        .SetLoops(-1, LoopType::Yoyo)
                                        .SetLink(Arrow->handle()));
        }
    }

    // Finger.
    Finger_Seq.Kill();
    if (Finger) {
        Transform* f = Finger->transform();
        // No touch point hides the finger, one holds it still, and two or more make it slide from
        // the first to the second.
        if (m_touchPoints.empty()) {
            Finger->gameObject()->SetActive(false);
        } else {
            Finger->gameObject()->SetActive(true);
            f->SetPosition(layer->TransformPoint({m_touchPoints[0].x, m_touchPoints[0].y, 0}));
            Finger->SetColor(Color::White());
            if (m_touchPoints.size() >= 2) {
                // Read after SetPosition, so p0 is the first point in the finger's parent space,
                // the space in which MoveLocal works.
                const Vec3 p0 = f->localPosition();
                const Vec3 world1 = layer->TransformPoint({m_touchPoints[1].x, m_touchPoints[1].y, 0});
                const Vec3 p1 = f->parent() ? f->parent()->InverseTransformPoint(world1) : world1;
                UISprite* finger = Finger;
                Finger_Seq = Tweens::NewSequence();
                // Each round starts by putting the finger back at p0, fully visible. The slide
                // takes 1 s and the fade is inserted at its end, so a round lasts 1.2 s.
                Finger_Seq
                    .AppendCallback([f, p0, finger] {
                        f->SetLocalPosition(p0);
                        finger->SetColor(Color::White());
                    })
                    .Append(Tweens::MoveLocal(f, p1, 1.0f).SetEase(Ease::Linear))
                    .Insert(1.0f, Tweens::AlphaTo([finger] { return finger->color(); },
                                                  [finger](Color c) { finger->SetColor(c); }, 0.0f, 0.2f))
                    .SetLoops(-1, LoopType::Restart)
                    .SetLink(Finger->gameObject()->handle());
            }
        }
    }

    // Buttons.
    const int n = int(List_CurrentInfo.size());
    // The index was already raised for this page, so page 3 of 3 gives 3 >= 3.
    const bool last = CurrentInfoIndex >= n;
    if (n <= 1 || last) {
        Show(Btn_Next, true);
        SetBtnPostion(Btn_Next, -1);
        if (m_nextLabel) m_nextLabel->SetText(ui::Text(kTextGotIt));
        Show(Btn_Skip, false);
    } else if (m_touchPoints.empty()) {
        Show(Btn_Next, true);
        SetBtnPostion(Btn_Next, 0);
        if (m_nextLabel) m_nextLabel->SetText(ui::Text(kTextNext));
        Show(Btn_Skip, true);
        SetBtnPostion(Btn_Skip, 1);
    } else {
        // A page in the middle with something to touch has no next button: the player moves on by
        // making the swap, or skips.
        Show(Btn_Next, false);
        Show(Btn_Skip, true);
        SetBtnPostion(Btn_Skip, -1);
    }
    // The buttons stand under the talk box, or low on the screen without one.
    if (Btn_Next && Btn_Next->transform()->parent()) {
        Transform* row = Btn_Next->transform()->parent();
        // Both nodes share the same parent, so the local heights compare directly. A talk box at
        // 200 puts the row at 100, and the buttons, 50 lower in the row, at 50.
        const float y = TalkBox && TalkBox->activeSelf() ? TalkBox->transform()->localPosition().y - 100 : -330;
        row->SetLocalPosition({0, y, 0});
    }

    if (!focus.empty() && MatchMgr) {
        // The goal window can close while the board still settles; the pulse starts once it waits.
        if (m_focusRoutine) StopRoutine(m_focusRoutine);
        // The page is passed along so that the routine can notice when another page has replaced
        // it.
        m_focusRoutine = StartRoutine(Co_Focus(CurrentInfo));
    }

    if (!info.List_Seed.empty()) {
        Board::IsTutorialSeed = true;
        Board::ListSeed = info.List_Seed;
        // Remembers that the seeds on Board came from this tutorial, so ending early clears them
        // only in that case.
        m_seedsQueued = true;
    }
    isDirty = true;
}

void TutorialManager::SetBtnPostion(GameObject* button, int index) {
    if (!button) return;
    // 0 is the right place, -1 the middle and other values the left. Centres 240 apart leave 30
    // units between two buttons 210 wide.
    const float x = index == 0 ? 120.0f : index == -1 ? 0.0f : -120.0f;
    button->transform()->SetLocalPosition({x, -50, -1});
}

void TutorialManager::ClearPage() {
    // isDirty makes a second call do nothing, so masks are not returned to the pool twice.
    if (!isDirty) return;
    // EndTutorial has already cleared CurrentInfo when it gets here, so the stage last matched by
    // an unlock is used. Between two pages CurrentInfo is still set.
    const int stage = CurrentInfo ? CurrentInfo->m_Stage : m_coverStage;
    Show(Root, false);
    Show(Btn_Skip, false);
    Show(Btn_Next, false);
    for (const TweenRef& t : m_arrowTweens) t.Kill();
    m_arrowTweens.clear();
    Show(Arrow, false);
    Finger_Seq.Kill();
    if (Finger) Finger->gameObject()->SetActive(false);
    for (const TweenRef& t : m_talkTweens) t.Kill();
    m_talkTweens.clear();
    for (GameObject* m : List_Mask)
        if (ObjectPool::Instance)
            ObjectPool::Instance->Restore(m);
        else
            m->SetActive(false);
    // The windows now belong to the pool. Left in the list, they would still be read by InWindow
    // and returned again.
    List_Mask.clear();
    m_maskPass.clear();
    m_touchPoints.clear();
    ApplyItemCover(stage, false, true);
    isDirty = false;
}

void TutorialManager::EndTutorial(bool finished) {
    // Both values are read before the fields are reset below; MarkSeen needs them.
    const int stage = CurrentInfo ? CurrentInfo->m_Stage : -1;
    const bool wasRunning = isTutorial;
    if (m_endRoutine) StopRoutine(m_endRoutine);
    m_endRoutine = {};
    if (m_focusRoutine) StopRoutine(m_focusRoutine);
    m_focusRoutine = {};
    List_CurrentInfo.clear();
    CurrentInfo = nullptr;
    isTutorial = false;
    CurrentInfoIndex = 0;
    TouchedCount = 0;
    if (finished) {
        // Finishing marks the stage as seen, skipping included. An early end does not, so its
        // pages show again at the next start.
        if (wasRunning) MarkSeen(stage);
        MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
        if (!GravityDisplayer::UseDefaultGravity && mm) mm->ShowGravity();
    } else {
        // The stage goes with the tutorial: its seeds and its focus go too.
        if (m_seedsQueued) {
            // A finished tutorial leaves its seeds on Board, since the game goes on with that
            // board.
            Board::ListSeed.clear();
            Board::IsTutorialSeed = false;
        }
        if (MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance; mm && mm->m_IsFocus) mm->FocusInit();
    }
    m_seedsQueued = false;
    ClearPage();
}

void TutorialManager::Tutorial_Init(bool pageinit) {
    if (!pageinit) {
        // False ends the whole tutorial as finished; true takes down just the current page and
        // leaves isTutorial and the page list as they are.
        EndTutorial(true);
        return;
    }
    ClearPage();
}

void TutorialManager::Tutorial_Abort() {
    // isDirty is tested too, so page objects still on screen are removed even if isTutorial is
    // already false.
    if (!isTutorial && !isDirty) return;
    engine::Log::Info("tutorial: ended early");
    EndTutorial(false);
}

void TutorialManager::Tutorial_End() {
    if (!isTutorial) return;
    if (m_endRoutine) StopRoutine(m_endRoutine);
    m_endRoutine = StartRoutine(Co_Tutorial_End());
}

void TutorialManager::OnClick_Next() {
    if (!isTutorial || m_endRoutine) return;  // one page end at a time
    Tutorial_End();
    SoundManager::Instance()->PlayEffect("play_click");
}

void TutorialManager::OnClick_Skip() {
    if (!isTutorial) return;
    // Skipping goes straight to the end, without the closing animation and without the remaining
    // pages.
    Tutorial_Init(false);
    SoundManager::Instance()->PlayEffect("play_click");
}

Routine TutorialManager::Co_Focus(const TutorialInfo* page) {
    // The page test comes first, so `page` is not read once another page, or none, is current.
    co_await WaitUntil([this, page] {
        MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
        return CurrentInfo != page || !mm || (mm->m_StepType == StepType::Wait && !mm->isSwitching);
    });
    MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
    // The wait also ends when the page changes or the match manager is gone, so both are tested
    // again before the page is used.
    if (CurrentInfo != page || !mm) co_return;
    // The pieces are collected now and not when the page opened, because the settling board may
    // have put others in these cells.
    std::vector<Item*> pieces;
    for (const BoardInfo& b : page->List_MaskBoard)
        if (Board* bd = b.focus ? CellAt(b) : nullptr; bd && bd->m_item) pieces.push_back(bd->m_item);
    if (!pieces.empty()) mm->FocusShow(pieces);
}

Routine TutorialManager::Co_Tutorial_End() {
    if (TalkBox && TalkBox->activeSelf())
        m_talkTweens.push_back(Tweens::MoveLocalY(TalkBox->transform(), -1000, 0.1f).SetEase(Ease::Linear));
    // The talk box needs 0.1 s to drop out of view; the wait leaves time for it before the page is
    // removed.
    co_await WaitForSeconds(0.2f);
    // Touch cells left over mean the page was closed without its swap, for instance by the button
    // of a last page. The tutorial then finishes instead of looking for another page.
    if (TouchedCount > 0) {
        // The reference is cleared first, since EndTutorial stops the routine held in it, and that
        // is the one running here.
        m_endRoutine = {};
        Tutorial_Init(false);
        co_return;
    }
    Tutorial_Init(true);
    // The page is down but isTutorial stays true while the board settles. Each frame checks again:
    // Wait brings the next page, while Clear or a lost match manager finishes the tutorial.
    for (;;) {
        MatchManager* mm = MatchMgr ? MatchMgr : MatchManager::Instance;
        if (!mm) break;
        if (mm->m_StepType == StepType::Wait) {
            m_endRoutine = {};
            // Tutorial_Set may end the tutorial and empty List_CurrentInfo, so it is given a copy.
            std::vector<const TutorialInfo*> pages = List_CurrentInfo;
            Tutorial_Set(pages);
            co_return;
        }
        if (mm->m_StepType == StepType::Clear) break;
        co_await WaitForNextFrame();
    }
    m_endRoutine = {};
    Tutorial_Init(false);
}

bool TutorialManager::TrySwitchingApply(Item* a, Item* b) {
    // True means that both pieces lie on touch cells of the current page. A page without cell
    // windows gives false, and whether the cells are neighbours is not tested here.
    if (!CurrentInfo || CurrentInfo->List_MaskBoard.empty() || !a || !b) return false;
    auto touchCell = [this](Board* cell) {
        // A piece without a cell must not match a touch cell that could not be found, as both
        // would be null.
        if (!cell) return false;
        for (const BoardInfo& bi : CurrentInfo->List_MaskBoard)
            if (bi.touch && CellAt(bi) == cell) return true;
        return false;
    };
    return touchCell(a->m_Board) && touchCell(b->m_Board);
}

void TutorialManager::SwitchingApply(Item* a, Item* b) {
    // A swap on a page that has no touch cells left to use ends the tutorial at once.
    if (TouchedCount <= 0) {
        Tutorial_Init(false);
        return;
    }
    // The pieces' own cells have changed hands by now; either of the pair names a swapped cell.
    if (CurrentInfo)
        for (const BoardInfo& bi : CurrentInfo->List_MaskBoard) {
            if (!bi.touch) continue;
            Board* cell = CellAt(bi);
            if (!cell) continue;
            // With two touch cells and a piece on each, the count goes from 2 to 0 and
            // Co_Tutorial_End moves to the next page. If just one matches, 1 remains and the
            // tutorial finishes.
            if (a && a->m_Board == cell) TouchedCount -= 1;
            if (b && b->m_Board == cell) TouchedCount -= 1;
        }
    if (m_endRoutine) StopRoutine(m_endRoutine);
    m_endRoutine = StartRoutine(Co_Tutorial_End());
}

const TutorialInfo* TutorialManager::GetTutorialInfo(int stage, int page) const {
    // The first match wins. The pointer leads into List_TutoInfo and is good until pages are
    // loaded again.
    for (const TutorialInfo& p : List_TutoInfo)
        if (p.m_Stage == stage && p.m_Page == page) return &p;
    return nullptr;
}

void TutorialManager::ApplyItemCover(int stage, bool data, bool effect) {
    bool changed = false;
    GameData* gd = GameManager::Instance ? GameManager::Instance->m_GameData.get() : nullptr;
    for (size_t i = 0; i < TutorialItemUnlockStage.size(); ++i) {
        // The loop goes on after a match, so several slots can open at the same stage.
        if (TutorialItemUnlockStage[i] != stage) continue;
        m_coverStage = stage;
        // A slot already open in the saved data is passed over, so replaying the stage causes no
        // further save.
        if (data && gd && i < gd->gameAsset.CashItemCover.size() && gd->gameAsset.CashItemCover[i]) {
            gd->gameAsset.SetItemCover(int(i), false);
            changed = true;
        }
        if (effect && UI_ThreeMatch::Instance) {
            UI_ThreeMatch* hud = UI_ThreeMatch::Instance;
            GameObject* cover = i < hud->m_cashItemCovers.size() ? hud->m_cashItemCovers[i] : nullptr;
            // Read before TutorialCashItemInit, which updates the slot, so that the unlock effect
            // plays only where a lock was showing.
            const bool wasCovered = cover && cover->activeSelf();
            hud->TutorialCashItemInit(int(i));
            // The lock pops off its slot: a copy of it swells and fades where it sat.
            if (wasCovered && hud->m_cashItemButtons[i]) {
                UISprite* pop = ui::Sprite("unlock_pop", hud->m_cashItemButtons[i]->transform(), "hud_booster_lock",
                                           {0, 0}, {116, 116}, 26);
                GameObject* go = pop->gameObject();
                // Growing and fading both take 0.45 s and are linked to the copy, which is
                // destroyed when the fade completes.
                Tweens::Scale(pop->transform(), 1.6f, 0.45f).SetEase(Ease::OutCubic).SetLink(go->handle());
                Tweens::AlphaTo([pop] { return pop->color(); }, [pop](Color c) { pop->SetColor(c); }, 0.0f, 0.45f,
                                go->handle())
                    .OnComplete([go] { GameObject::Destroy(go); });
                SoundManager::Instance()->PlayEffect("reward");
            }
        }
    }
    // One save per unlock, not per page.
    if (changed && gd) {
        gd->SaveData();
        ++m_coverSaves;
    }
}

// --- queries --------------------------------------------------------------------------------------

std::vector<Rect> TutorialManager::MaskRects() const {
    std::vector<Rect> out;
    // Rectangles come out in the order of List_Mask, in the layer's local space, so an index here
    // also fits m_maskPass. A window without a UIMask has size 0.
    for (GameObject* m : List_Mask) {
        const auto* mask = m->GetComponent<UIMask>();
        const Vec3 p = m->transform()->localPosition();
        out.push_back({p.x, p.y, mask ? mask->size.x : 0, mask ? mask->size.y : 0});
    }
    return out;
}

bool TutorialManager::InWindow(Vec2 uiWorld) const {
    if (!Root) return false;
    const Vec3 local = Root->transform()->InverseTransformPoint({uiWorld.x, uiWorld.y, 0});
    const std::vector<Rect> rects = MaskRects();
    // One passing window under the point is enough, even where a window that only shows overlaps
    // it. A window with no entry in m_maskPass counts as passing.
    for (size_t i = 0; i < rects.size(); ++i)
        if ((i >= m_maskPass.size() || m_maskPass[i]) && rects[i].Contains({local.x, local.y})) return true;
    return false;
}

int TutorialManager::seedsQueued() const {
    // Counts what is in Board's shared list now, and gives 0 while the flag is off, even if the
    // list still has entries.
    return Board::IsTutorialSeed ? int(Board::ListSeed.size()) : 0;
}
