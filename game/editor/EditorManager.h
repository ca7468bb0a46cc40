// The level editor's controller: the 9 x 9 grid of editor cells, the stage being edited, the
// eight rows of spawn toggles, the running count of what the stage holds, loading and saving
// the stage's source file, new / random / turned stages, and Play (a test run of the stage on
// screen).
//
// This is the editor's whole model; it draws nothing. The editor scene (EditorScene) shows it
// and forwards the mouse and keys to it; tests and tools drive it directly, without a window.
//
// Files. The editor edits one source file at a time: <m_StageFolder>/<m_Stage>.txt, an absolute
// path (by default the checkout's assets/stages/A when the game runs from a build folder of a
// checkout, else the "stages/A" folder in the player's data folder; `--editor PATH` picks the
// file and thereby the folder). Saving creates the folder, writes the file atomically (a
// temporary file renamed over it) and reports any failure in m_Status. Before the editor
// replaces a file it did not load or write itself, or drops unsaved changes (new, random,
// load), it asks (m_Question; answer with Answer).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "game/core/Stage.h"
#include "game/editor/EBoard.h"
#include "game/editor/EditorComp.h"

class EditorManager {
public:
    enum class TOGGLE_TYPE : int { DEFAULT = 0, FOOD, SPIRAL, DONUT, TIMEBOMB, MYSTERY, CHAMELEON, KEY, NUM };
    static constexpr int kRows = int(TOGGLE_TYPE::NUM);

    // A question the editor waits on before it goes ahead (Answer(true) goes ahead).
    struct Question {
        std::string text;
        std::function<void()> yes;
    };

    EditorManager();
    ~EditorManager();
    EditorManager(const EditorManager&) = delete;
    EditorManager& operator=(const EditorManager&) = delete;

    static inline EditorManager* Instance = nullptr;

    // --- scene data ------------------------------------------------------------------------
    float CellWidth = 80, CellHight = 80;
    std::array<std::array<bool, 9>, kRows> m_Toggles{};  // the eight rows of spawn toggles
    bool ToggleSwitch = true;                            // the X/Y switch
    std::string ToggleSwitchText = "X";
    std::array<EBoard, Stage::kCells> m_ListEBoard;
    std::unique_ptr<Stage> CSD;
    int m_Set = 0;    // the stage set: the letter 'A' + m_Set
    int m_Stage = 1;  // the stage number (the number field)
    bool isControl = false;
    bool ToggleOn = true;  // the toggles show the per-column arrays (X); false: per-row (Y)
    std::vector<std::pair<ItemType, int>> Dic_TextInfo_Item;
    std::vector<std::pair<PanelType, int>> Dic_TextInfo_Panel;
    std::string TextInfo;

    // Pointer state shared by the cells.
    bool isDown = false;
    bool isLeftDown = true;
    engine::Vec2 stratPos{0, 0};
    std::vector<EBoard*> List_EBoard;

    // Files and messages.
    std::filesystem::path m_StageFolder;  // absolute
    std::string m_Status;                 // the last report shown on screen
    bool m_StatusError = false;
    std::optional<Question> m_Question;

    // The test run: called by PlayGame with the stage as written, after a successful save.
    std::function<void(const Stage&)> m_OnPlay;

    // --- palette ---------------------------------------------------------------------------
    // Builds the palette (the default one when none is given) and creates its buttons.
    void SetPalette(std::unique_ptr<EditorPalette> palette);
    EditorPalette* palette() const { return m_Palette.get(); }
    Comp* SelectComp() const { return m_SelectComp; }
    void SetSelectComp(Comp* comp);

    // Brushes for stored values: the registered one, else an extra one made for the value.
    ItemComp* ItemBrushFor(ItemType type, ColorType color);
    PanelComp* PanelBrushFor(PanelType type, int defence);

    // --- lifecycle -------------------------------------------------------------------------
    // The first frame: cells, palette start, the stage (LoadStage unless one was set).
    void Start();
    // One frame: left Ctrl, the X/Y switch, the wheel over the cell under the pointer, keypad
    // Enter (Play).
    void Update(float wheel, bool leftCtrl, bool keypadEnter);

    void CreateCells();
    EBoard* GetEBoard(int index);

    // --- stages ----------------------------------------------------------------------------
    std::filesystem::path StageFilePath() const;
    static std::filesystem::path DefaultStageFolder(const std::filesystem::path& resourcesDir,
                                                    const std::filesystem::path& dataDir, int set);
    void SetStageNumber(int stage);

    // Loads the stage of the number field: its source file when there is one, else the packed
    // stage, else a new stage (asks first when there are unsaved changes).
    void LoadStage();
    // Loads a source file; its folder becomes the stage folder and its name, when a number,
    // the stage number. False (with m_Status) when it does not load.
    bool LoadFile(const std::filesystem::path& path);
    // Shows a stage as the current one; `savedText` is what is on disk for it ("" = unsaved).
    void SetCurrentStage(std::unique_ptr<Stage> stage, std::string savedText);
    void SetStage();

    // Writes the source file (asks before replacing a file the editor did not write).
    // Returns whether it was written now.
    bool SaveStage();
    // The same, then `after` once the file is on disk (also after a "yes" to the question).
    bool SaveStageThen(std::function<void()> after);
    // The text the save writes: the toggles taken in, the gravity rule applied.
    std::string SaveText();
    // Whether the stage differs from what was last loaded or written.
    bool IsDirty();

    // Saves, then hands the stage to the game (m_OnPlay).
    void PlayGame();
    void Destory_Scene();

    void ToggleBoxSave();
    void ToggleBoxLoad();
    void clickAllCheckToggle(int row, bool state);

    // New, random and turned stages.
    void NewStage();
    void RandomStage();
    static int RotIdx(int index);
    void RotStage();
    void RotStage_Drop();

    // Conveyor belts: builds belts from the drag list at a release with the belt brush. A
    // stroke is split where two cells in a row are not side by side; every piece of two or
    // more cells becomes a belt of its own.
    void ConveyerBeltSetting(engine::Vec2 releaseScreen);
    static ConveyerBeltDir GeDirOtherBoard(int from, int to);
    static bool IsArroundBoard(int a, int b);
    static ConveyerBeltDir GetArroundDir(int from, int to);

    // What the editor has on screen, kept while the game runs a test of the stage.
    struct Session {
        std::unique_ptr<Stage> csd;
        int stageNumber = 1;
        int set = 0;
        std::filesystem::path folder;
        std::string savedText, baseline;
        std::filesystem::path savedPath;
        bool toggleOn = true;
        std::string status;
        bool statusError = false;
    };
    Session ExportSession();
    // Before Start: the editor starts on this stage instead of loading one.
    void ImportSession(Session s);

    // Answers the pending question.
    void Answer(bool yes);

    // --- info text -------------------------------------------------------------------------
    void TextInfoUpdate();
    void TextInfoInit();
    void SetTextInfo(ItemType type, int plus);
    void SetTextInfo(PanelType type, int plus);
    void DrawTextInfo();

    // Panel flags of the game's panel of a type (a type the table lacks allows both).
    bool PanelItemExist(PanelType type) const;
    bool PanelTogetherMission(PanelType type) const;

    void Report(std::string text, bool error);

private:
    void Ask(std::string text, std::function<void()> yes);
    bool WriteNow(const std::filesystem::path& path, const std::string& text);
    void ApplyToggles(Stage& s) const;
    static std::optional<std::array<bool, 9>>* YArray(Stage& s, int row);
    static std::array<bool, 9>* XArray(Stage& s, int row);
    void DoNewStage();
    void DoRandomStage();
    void DoLoadStage();

    std::unique_ptr<EditorPalette> m_Palette;
    Comp* m_SelectComp = nullptr;
    bool m_Started = false;
    std::string m_SavedText;            // the file text the current stage was loaded from / saved as
    std::filesystem::path m_SavedPath;  // where that text is
    std::string m_Baseline;             // the save text of the stage with no changes made
};
