/*
 * Runs an editing session: it loads a stage from a source file or the game's data, shows it on the
 * cells through palette brushes, and saves it or hands it to a test run. CSD is the working stage;
 * SetStage spreads it over cells and toggles, and ToggleBoxSave brings the toggles back. SaveText
 * gives the one text form used for writing, for playing and for spotting unsaved changes against
 * m_Baseline, while m_SavedText and m_SavedPath remember what the editor last knew on disk. Steps
 * that could lose work go through Ask and continue from Answer.
 */
#include "game/editor/EditorManager.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <system_error>

#include "engine/core/FileIo.h"
#include "engine/core/Log.h"
#include "engine/object/GameObject.h"
#include "game/board/Panel.h"
#include "game/board/PanelManager.h"
#include "game/core/DataManager.h"

namespace {

// The flags of the game's panels the editor asks about, read once from the panel table.
struct PanelFlags {
    bool itemExist = true;
    bool togetherMission = true;
};

std::map<PanelType, PanelFlags>& FlagTable() {
    // One table for the whole process, so a second editor reuses the flags.
    static std::map<PanelType, PanelFlags> table;
    return table;
}

void ReadPanelFlags() {
    auto& table = FlagTable();
    // An empty table means no earlier attempt succeeded, so each new editor tries again until one
    // does.
    if (!table.empty()) return;
    PanelManager* pm = PanelManager::Instance;
    engine::GameObject* temp = nullptr;
    // With no PanelManager running, a temporary one is built just to read its table, which needs a
    // current scene to hold the object.
    if (!pm && engine::Scene::Current()) {
        temp = engine::GameObject::Create("EditorPanelTable");
        temp->SetActive(false);
        pm = temp->AddComponent<PanelManager>();
        pm->RegisterTemplates();
        pm->BuildPanelInfo();
    }
    // With neither a manager nor a scene the table stays empty, and both flag queries answer true
    // for each type.
    if (!pm) return;
    // The flags are copied by value, so the temporary object can go right afterwards. A type
    // without panel info gets no entry.
    for (PanelType t : PanelManager::TemplateTypes())
        if (Panel* p = pm->GetPanelInfo(t)) table[t] = {p->ItemExist, p->TogetherMission};
    if (temp) engine::GameObject::Destroy(temp);
}

std::string ReadFile(const std::filesystem::path& path, bool& ok) {
    // Regular files only (a FIFO would block the editor) and of a level file's size.
    engine::FileRead read = engine::ReadRegularFile(path, size_t(4) << 20);
    // Callers must test ok before using the text; an empty file and a failed read could look alike
    // otherwise.
    ok = read.ok();
    return std::move(read.data);
}

}  // namespace

EditorManager::EditorManager() {
    Instance = this;
    ReadPanelFlags();
    // Set already here, so the cells know their editor even before Start lays them out.
    for (int i = 0; i < Stage::kCells; ++i) m_ListEBoard[size_t(i)].Edit_Mgr = this;
}

EditorManager::~EditorManager() {
    // Runs while the palette member still exists, since members are destroyed after this body; the
    // registries never point at freed brushes.
    CompManager::Destory_Comp();
    // If another editor has become the Instance meanwhile, it is left in place.
    if (Instance == this) Instance = nullptr;
}

bool EditorManager::PanelItemExist(PanelType type) const {
    auto it = FlagTable().find(type);
    // A type missing from the table counts as true, the same as the default in PanelFlags.
    return it == FlagTable().end() || it->second.itemExist;
}

bool EditorManager::PanelTogetherMission(PanelType type) const {
    auto it = FlagTable().find(type);
    return it == FlagTable().end() || it->second.togetherMission;
}

void EditorManager::Report(std::string text, bool error) {
    // The text is moved away here, so the log lines below have to read m_Status.
    m_Status = std::move(text);
    m_StatusError = error;
    if (error)
        engine::Log::Warning("editor: " + m_Status);
    else
        engine::Log::Info("editor: " + m_Status);
}

// There is room for one question: a new one replaces a pending one, whose action is then never
// run.
void EditorManager::Ask(std::string text, std::function<void()> yes) { m_Question = Question{std::move(text), std::move(yes)}; }

void EditorManager::Answer(bool yes) {
    if (!m_Question) return;
    // Taken out and cleared before the action runs, because the action may ask a question of its
    // own, and clearing afterwards would wipe that one. Answering no simply drops the action.
    Question q = std::move(*m_Question);
    m_Question.reset();
    if (yes && q.yes) q.yes();
}

// ---- palette ----------------------------------------------------------------------------------

void EditorManager::SetPalette(std::unique_ptr<EditorPalette> palette) {
    // Order matters: the registries and the selection point into the old palette, which the
    // assignment below destroys.
    CompManager::Destory_Comp();
    m_SelectComp = nullptr;
    m_Palette = palette ? std::move(palette) : EditorPalette::BuildDefault();
    // Fills the registries; brush lookups find nothing before this.
    for (auto& b : m_Palette->buttons) b->Create(this);
}

void EditorManager::SetSelectComp(Comp* comp) {
    const bool drop = comp && comp->m_CompType == CompType::Drop;
    // The drop overlay of the cells shows only while a drop brush is selected; a null brush hides
    // it too.
    for (EBoard& c : m_ListEBoard) c.Drop_EBoard.visible = drop;
    m_SelectComp = comp;
}

ItemComp* EditorManager::ItemBrushFor(ItemType type, ColorType color) {
    // The lookup comes first, so an extra brush is made at most once per value while the
    // registries stand. An empty piece may have no brush, and null then means the cell shows none.
    if (ItemComp* c = CompManager::GetItemComp(type, color)) return c;
    if (type == ItemType::None || !m_Palette) return nullptr;
    return m_Palette->ExtraItemComp(type, color);
}

PanelComp* EditorManager::PanelBrushFor(PanelType type, int defence) {
    // Works like ItemBrushFor but without an exception for an empty kind: with a palette present,
    // a missing panel always gets an extra brush.
    if (PanelComp* c = CompManager::GetPanelComp(type, defence)) return c;
    if (!m_Palette) return nullptr;
    return m_Palette->ExtraPanelComp(type, defence);
}

// ---- lifecycle --------------------------------------------------------------------------------

void EditorManager::Start() {
    if (m_Started) return;
    m_Started = true;
    // The palette comes before the cells and the stage, since SetStage turns stored values into
    // brushes. Null asks for the default palette.
    if (!m_Palette) SetPalette(nullptr);
    CreateCells();
    for (auto& b : m_Palette->buttons) b->Start();
    // A stage set or imported before Start was only stored, and is shown now; otherwise the
    // current stage number is loaded.
    if (CSD)
        SetStage();
    else
        DoLoadStage();
}

void EditorManager::Update(float wheel, bool leftCtrl, bool keypadEnter) {
    isControl = leftCtrl;
    // ToggleSwitch is the wish, ToggleOn the state in force. The toggles are saved while ToggleOn
    // still has its old value, then loaded with the new one; flipping first would write the X
    // toggles into the Y arrays.
    if (ToggleSwitch != ToggleOn) {
        ToggleBoxSave();
        ToggleOn = ToggleSwitch;
        ToggleBoxLoad();
        ToggleSwitchText.assign(1, ToggleOn ? 'X' : 'Y');
    }
    if (wheel != 0)
        for (EBoard& c : m_ListEBoard)
            if (c.MouseOver) c.UpdateWheel(wheel);
    // Ignored while a question is open, so Enter cannot start a second action over it.
    if (keypadEnter && !m_Question) PlayGame();
}

void EditorManager::CreateCells() {
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // Cells are stored row by row: x = 4, y = 2 is index 4 + 9 * 2 = 22, which % 9 and / 9
            // turn back into 4 and 2.
            EBoard& c = m_ListEBoard[size_t(x + 9 * y)];
            c.Edit_Mgr = this;
            c.Init(x, y);
        }
}

EBoard* EditorManager::GetEBoard(int index) {
    // Any index outside the board gives null, so callers can pass a computed neighbour and test
    // the result.
    if (index < 0 || index >= Stage::kCells) return nullptr;
    return &m_ListEBoard[size_t(index)];
}

// ---- files ------------------------------------------------------------------------------------

std::filesystem::path EditorManager::StageFilePath() const { return m_StageFolder / (std::to_string(m_Stage) + ".txt"); }

std::filesystem::path EditorManager::DefaultStageFolder(const std::filesystem::path& resourcesDir,
                                                        const std::filesystem::path& dataDir, int set) {
    // Set 0 gives folder A, set 1 folder B.
    const std::string letter(1, char('A' + set));
    // The error_code overloads report a missing path here instead of throwing.
    std::error_code ec;
    // Run from a build folder of a checkout (<checkout>/<build>/resources): the checkout's sources.
    if (!resourcesDir.empty()) {
        // Two steps up from the resources: proj/build/resources leads to proj. Both the stage
        // folder and CMakeLists.txt must exist there, or the data folder is used.
        std::filesystem::path res = std::filesystem::absolute(resourcesDir, ec);
        std::filesystem::path root = res.parent_path().parent_path();
        if (std::filesystem::is_directory(root / "assets" / "stages", ec) &&
            std::filesystem::exists(root / "CMakeLists.txt", ec))
            return std::filesystem::weakly_canonical(root / "assets" / "stages" / letter, ec);
    }
    std::filesystem::path data = std::filesystem::absolute(dataDir, ec);
    return data / "stages" / letter;
}

// 0 becomes 1 and 12000 becomes 9999; the upper end agrees with the four digits LoadFile accepts
// in a file name.
void EditorManager::SetStageNumber(int stage) { m_Stage = std::clamp(stage, 1, 9999); }

void EditorManager::LoadStage() {
    if (IsDirty())
        Ask("Load stage " + std::to_string(m_Stage) + " and drop the unsaved changes?", [this] { DoLoadStage(); });
    else
        DoLoadStage();
}

void EditorManager::DoLoadStage() {
    // Sources are tried in order: the stage's own file, then the game's data, then a new stage.
    const std::filesystem::path path = StageFilePath();
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        if (LoadFile(path)) return;
        if (CSD) return;  // keep what is on screen; the report says why
    } else {
        // An empty reason is taken as "no such stage" and leads to a new one; a filled reason
        // means the data is there but unreadable.
        std::string why;
        std::optional<Stage> s = DataManager::LoadStage(m_Stage, m_Set, &why);
        if (s) {
            SetCurrentStage(std::make_unique<Stage>(std::move(*s)), "");
            // Nothing on disk belongs to this stage yet, so a file that turns up under its name is
            // not overwritten without a question.
            m_SavedPath.clear();
            m_SavedText.clear();
            Report("stage " + std::to_string(m_Stage) + " from the game's data (no source file yet)", false);
            return;
        }
        if (!why.empty()) {
            Report("stage " + std::to_string(m_Stage) + " cannot be read: " + why, true);
            if (CSD) return;
        }
    }
    // Nothing to load: a new stage under this number.
    DoNewStage();
    Report("stage " + std::to_string(m_Stage) + " does not exist yet: a new stage", false);
}

bool EditorManager::LoadFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(file, ec);
    bool ok = false;
    // The stage, folder and number stay untouched until the text has been both read and parsed, so
    // a failed load leaves the editor as it was.
    std::string text = ReadFile(path, ok);
    if (!ok) {
        Report(path.string() + ": cannot be read", true);
        return false;
    }
    std::string why;
    std::optional<Stage> s = DataManager::FromText<Stage>(text, &why);
    if (!s) {
        Report(path.string() + ": not a stage: " + why, true);
        return false;
    }
    m_StageFolder = path.parent_path();
    int number = 0;
    const std::string stem = path.stem().string();
    // Only a name of one to four digits sets the number: 12.txt selects stage 12, while intro.txt
    // or 12345.txt keep the current one. The length test also keeps stoi from overflowing. Saving
    // goes to StageFilePath, which uses this number and folder, not to the file name read here.
    if (!stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        stem.size() < 5)
        number = std::stoi(stem);
    if (number > 0) m_Stage = number;
    SetCurrentStage(std::make_unique<Stage>(std::move(*s)), text);
    // Path and text together let SaveStageThen recognise the file as one the editor knows.
    m_SavedPath = path;
    m_SavedText = text;
    Report("loaded " + path.string(), false);
    return true;
}

void EditorManager::SetCurrentStage(std::unique_ptr<Stage> stage, std::string savedText) {
    CSD = std::move(stage);
    // Before Start there are no laid-out cells to fill; Start shows the stage later.
    if (m_Started) SetStage();
    // "No changes" is the stage as it was shown; what is on disk is kept apart.
    m_SavedText = std::move(savedText);
    // Taken after SetStage, which loads the toggles and fills in missing drop directions that
    // SaveText relies on.
    m_Baseline = SaveText();
}

void EditorManager::SetStage() {
    if (!CSD) return;
    // All cells are emptied first, so nothing of the previous stage remains where the new one
    // stores nothing.
    for (EBoard& c : m_ListEBoard) c.Reset();
    Stage& s = *CSD;
    // A stage saved without gravity has no drop directions; each cell then gets the single
    // direction U.
    if (s.DropDirs.size() != size_t(Stage::kCells)) s.DropDirs.assign(Stage::kCells, {DROP_DIR::U});
    EtcComp* focus = CompManager::GetEtcComp(EtcType::Focus);
    for (EBoard& c : m_ListEBoard) {
        const size_t i = size_t(c.INDEX);
        c.IninDropDir(s.DropDirs[i]);
        for (const PanelData& d : s.panels[i].listinfo) {
            // Values and belt data are put into the cell before SetPanel places the layer that
            // goes with them.
            if (d.paneltype == PanelType::Warp_In || d.paneltype == PanelType::Warp_Out) c.PanelT_Value = d.value;
            if (d.paneltype == PanelType::ConveyerBelt) {
                std::optional<ConveyerBeltInfo> info = ConveyerBeltInfo::FromJson(d.addData);
                // Belt data that cannot be read falls back to a default belt instead of failing
                // the whole stage.
                c.m_ConveyerBeltInfo = info ? *info : ConveyerBeltInfo{};
            }
            if (d.paneltype == PanelType::Stele) c.PanelB_Value = d.value;
            c.SetPanel(PanelBrushFor(d.paneltype, d.defence), false);
        }
        c.Item_Comp = nullptr;
        c.Item_Img.Hide();
        c.SetItem(ItemBrushFor(s.items[i], s.colors[i]), false);
        c.Etc_Img.Hide();
        // Stage::focus lists cell indexes, so a cell is marked when its own index is in the list.
        if (std::find(s.focus.begin(), s.focus.end(), c.INDEX) != s.focus.end()) c.SetEtc(focus);
    }
    ToggleBoxLoad();
    // Counts the brushes the cells now hold, so it has to follow the loop.
    TextInfoUpdate();
}

void EditorManager::ApplyToggles(Stage& s) const {
    for (int row = 0; row < kRows; ++row) {
        // Only the set of arrays in force is written; the other direction keeps what it had.
        if (ToggleOn) {
            *XArray(s, row) = m_Toggles[size_t(row)];
        } else {
            // The assignment gives the optional a value even when all nine toggles are off.
            auto* y = YArray(s, row);
            *y = m_Toggles[size_t(row)];
        }
    }
}

std::string EditorManager::SaveText() {
    if (!CSD) return {};
    // Works on a copy, so IsDirty can call this at any time without altering the stage.
    Stage copy = *CSD;
    ApplyToggles(copy);
    // Gravity is derived, not taken from the stage: one direction other than U in any cell turns
    // it on. If each cell holds only U, it is off, and the directions and per-row arrays are left
    // out below.
    bool gravity = false;
    for (const auto& dirs : copy.DropDirs)
        for (DROP_DIR d : dirs) gravity = gravity || d != DROP_DIR::U;
    copy.isUseGravity = gravity;
    if (!gravity) {
        // The game reads neither for a stage without gravity.
        copy.DropDirs.clear();
        for (int row = 0; row < kRows; ++row) YArray(copy, row)->reset();
    }
    // The text starts with the UTF-8 byte order mark, which therefore also takes part in the
    // comparisons with the file on disk.
    return "\xEF\xBB\xBF" + JsonForm::ToText(copy);
}

// Compares text, so a change that is undone by hand no longer counts as unsaved.
bool EditorManager::IsDirty() { return CSD && SaveText() != m_Baseline; }

bool EditorManager::WriteNow(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // An already existing folder is not an error here.
    if (ec) {
        Report(path.parent_path().string() + ": cannot create the folder: " + ec.message(), true);
        return false;
    }
    std::string why;
    if (!engine::WriteFileAtomically(path, text, &why, 0644)) {
        Report(path.string() + ": the write failed (" + why + "); the file is unchanged", true);
        return false;
    }
    // The records change only after a successful write; after a failure the stage still counts as
    // unsaved.
    m_SavedPath = path;
    m_SavedText = text;
    m_Baseline = text;
    Report("saved " + path.string(), false);
    return true;
}

// False can also mean that the question about replacing a file is still open, not just that saving
// failed.
bool EditorManager::SaveStage() { return SaveStageThen(nullptr); }

// The after step runs only once the text is on disk: at once, or later from Answer if a question
// had to be asked.
bool EditorManager::SaveStageThen(std::function<void()> after) {
    if (!CSD) return false;
    ToggleBoxSave();
    const std::string text = SaveText();
    // SaveText set the flag on its copy only, so it is read back from the text. This depends on
    // the exact spacing JsonForm writes after the colon.
    CSD->isUseGravity = text.find("\"isUseGravity\": true") != std::string::npos;
    const std::filesystem::path path = StageFilePath();
    std::error_code ec;
    bool onDisk = false;
    std::string current;
    if (std::filesystem::exists(path, ec)) current = ReadFile(path, onDisk);
    // The same bytes are already there: nothing is written, but the records are brought up to date
    // and the after step still runs.
    if (onDisk && current == text) {
        m_SavedPath = path;
        m_SavedText = text;
        m_Baseline = text;
        Report("saved " + path.string() + " (no changes)", false);
        if (after) after();
        return true;
    }
    // A file the editor did not read or write itself (or that changed since) is not replaced
    // without asking.
    const bool own = path == m_SavedPath && onDisk && current == m_SavedText;
    // If the file was changed elsewhere since loading, current differs from m_SavedText and the
    // question is asked. A file that exists but cannot be read also counts as not our own.
    if (std::filesystem::exists(path, ec) && !own) {
        // Path and text are captured by value, so a yes writes the stage as it was when the
        // question was put.
        Ask("Replace the existing file " + path.string() + "?", [this, path, text, after] {
            if (WriteNow(path, text) && after) after();
        });
        return false;
    }
    if (!WriteNow(path, text)) return false;
    if (after) after();
    return true;
}

void EditorManager::PlayGame() {
    if (!CSD) return;
    ToggleBoxSave();
    std::string why;
    // The stage is parsed back from its saved form, so the test run gets what a load of the file
    // would give, not the working copy.
    std::optional<Stage> playable = DataManager::FromText<Stage>(SaveText(), &why);
    // A stage that parses can still be unplayable; the reason is kept and the stage dropped, so
    // both failures share the report below.
    if (playable)
        if (std::string bad = playable->PlayProblem(); !bad.empty()) why = std::move(bad), playable.reset();
    if (!playable) {
        Report("cannot play this stage: " + why, true);
        return;
    }
    // The test run starts only after a successful save, which may wait for an answer.
    SaveStageThen([this, stage = std::move(*playable)] {
        // Empties the registries before the game takes over; the brushes themselves stay with the
        // palette.
        Destory_Scene();
        if (m_OnPlay) m_OnPlay(stage);
    });
}

void EditorManager::Destory_Scene() { CompManager::Destory_Comp(); }

// ---- spawn toggles ----------------------------------------------------------------------------

std::array<bool, 9>* EditorManager::XArray(Stage& s, int row) {
    // The row number is used directly as the enum value, so the toggle rows must keep the order of
    // TOGGLE_TYPE. Any value not listed falls to the key line.
    switch (TOGGLE_TYPE(row)) {
        case TOGGLE_TYPE::DEFAULT: return &s.defaultSpawnLine;
        case TOGGLE_TYPE::FOOD: return &s.foodSpawnLine;
        case TOGGLE_TYPE::SPIRAL: return &s.SpiralSpawnLine;
        case TOGGLE_TYPE::DONUT: return &s.DonutSpawnLine;
        case TOGGLE_TYPE::TIMEBOMB: return &s.TimeBombSpawnLine;
        case TOGGLE_TYPE::MYSTERY: return &s.MysterySpawnLine;
        case TOGGLE_TYPE::CHAMELEON: return &s.ChameleonSpawnLine;
        default: return &s.KeySpawnLine;
    }
}

// Same mapping as XArray, but these arrays are optional, since a stage may lack them.
std::optional<std::array<bool, 9>>* EditorManager::YArray(Stage& s, int row) {
    switch (TOGGLE_TYPE(row)) {
        case TOGGLE_TYPE::DEFAULT: return &s.defaultSpawnLineY;
        case TOGGLE_TYPE::FOOD: return &s.foodSpawnLineY;
        case TOGGLE_TYPE::SPIRAL: return &s.SpiralSpawnLineY;
        case TOGGLE_TYPE::DONUT: return &s.DonutSpawnLineY;
        case TOGGLE_TYPE::TIMEBOMB: return &s.TimeBombSpawnLineY;
        case TOGGLE_TYPE::MYSTERY: return &s.MysterySpawnLineY;
        case TOGGLE_TYPE::CHAMELEON: return &s.ChameleonSpawnLineY;
        default: return &s.KeySpawnLineY;
    }
}

void EditorManager::ToggleBoxSave() {
    if (CSD) ApplyToggles(*CSD);
}

void EditorManager::ToggleBoxLoad() {
    if (!CSD) return;
    for (int row = 0; row < kRows; ++row) {
        // Must pick the same set of arrays as ApplyToggles, or a load followed by a save would mix
        // the two directions.
        if (ToggleOn) {
            m_Toggles[size_t(row)] = *XArray(*CSD, row);
        } else {
            // A per-row array the stage lacks reads as all off.
            const auto* y = YArray(*CSD, row);
            m_Toggles[size_t(row)] = y->has_value() ? **y : std::array<bool, 9>{};
        }
    }
}

void EditorManager::clickAllCheckToggle(int row, bool state) {
    // Changes only the toggles on screen; they reach the stage with the next ToggleBoxSave.
    if (row < 0 || row >= kRows) return;
    m_Toggles[size_t(row)].fill(state);
}

// ---- info text --------------------------------------------------------------------------------

void EditorManager::TextInfoInit() {
    Dic_TextInfo_Item.clear();
    Dic_TextInfo_Panel.clear();
}

namespace {
template <class K>
void Count(std::vector<std::pair<K, int>>& table, K key, int plus) {
    // Entries keep the order in which they were first counted. A count of 2 lowered twice goes to
    // 1, then 0, and the entry is erased; the return must follow at once because erasing
    // invalidates the iterator. Lowering an absent key does nothing.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->first == key) {
            it->second += plus;
            if (it->second <= 0) table.erase(it);
            return;
        }
    if (plus > 0) table.emplace_back(key, plus);
}
}  // namespace

void EditorManager::SetTextInfo(ItemType type, int plus) {
    // Ordinary pieces are left out of the counts, as the normal floor is in the panel version.
    if (type != ItemType::Normal) Count(Dic_TextInfo_Item, type, plus);
}

void EditorManager::SetTextInfo(PanelType type, int plus) {
    if (type != PanelType::Default_Full) Count(Dic_TextInfo_Panel, type, plus);
}

void EditorManager::TextInfoUpdate() {
    // Recounts from zero, so earlier counts cannot add up across stages.
    TextInfoInit();
    for (const EBoard& c : m_ListEBoard) {
        if (c.Item_Comp) SetTextInfo(c.Item_Comp->m_ItemType, 1);
        // A cell has up to five panel layers, each counted on its own.
        for (const PanelComp* p : {c.PanelB_Comp, c.PanelF_Comp, c.PanelUn_Comp, c.PanelUp_Comp, c.PanelT_Comp})
            if (p) SetTextInfo(p->m_PanelType, 1);
    }
    DrawTextInfo();
}

void EditorManager::DrawTextInfo() {
    // Each entry takes two lines, the name and then the count between its tags, with pieces listed
    // before panels.
    TextInfo.clear();
    for (const auto& [type, n] : Dic_TextInfo_Item)
        TextInfo += std::string(EnumName(type)) + "\n[d9480f]" + std::to_string(n) + "[-]\n";
    for (const auto& [type, n] : Dic_TextInfo_Panel)
        TextInfo += std::string(EnumName(type)) + "\n[d9480f]" + std::to_string(n) + "[-]\n";
}

// ---- hand-over to a test run ------------------------------------------------------------------

EditorManager::Session EditorManager::ExportSession() {
    // The toggles on screen are not yet part of the stage and would be missing from the copy
    // otherwise.
    ToggleBoxSave();
    Session s;
    // A copy, so this editor keeps its own stage. Cells, palette and an open question are not
    // carried over.
    s.csd = CSD ? std::make_unique<Stage>(*CSD) : nullptr;
    s.stageNumber = m_Stage;
    s.set = m_Set;
    s.folder = m_StageFolder;
    s.savedText = m_SavedText;
    s.baseline = m_Baseline;
    s.savedPath = m_SavedPath;
    s.toggleOn = ToggleOn;
    s.status = m_Status;
    s.statusError = m_StatusError;
    return s;
}

void EditorManager::ImportSession(Session s) {
    CSD = std::move(s.csd);
    m_Stage = s.stageNumber;
    m_Set = s.set;
    m_StageFolder = s.folder;
    m_SavedText = s.savedText;
    // Taken over rather than computed anew, so changes that were unsaved before the test run still
    // count as unsaved.
    m_Baseline = s.baseline;
    m_SavedPath = s.savedPath;
    // Both are set together; if they differed, the next Update would see a switch and save the
    // toggles into the other direction's arrays.
    ToggleOn = ToggleSwitch = s.toggleOn;
    ToggleSwitchText.assign(1, ToggleOn ? 'X' : 'Y');
    m_Status = s.status;
    m_StatusError = s.statusError;
    // Before Start nothing is drawn; Start finds the stage in place and shows it instead of
    // loading one.
    if (m_Started) SetStage();
}
