// The level editor's scene, "EditorMode": draws the editor model (EditorManager) with the
// engine's standard UI components and hands the mouse and the keys to it.
//
// Layout (UI units, the screen 1136 high, a landscape window): the 9 x 9 grid of 80-unit cells
// on the left with the eight rows of spawn toggles under it (toggle k under column k, an "all"
// toggle and the row's name after each row, the X/Y switch above them); on the right the
// palette buttons (a right click opens a button's brush list, a left click selects), the
// selected brush, the buttons Load, Save, Play, New, Random, Turn, Turn drops, the stage-number
// field, the file and the last message, and the running count of what the stage holds.
//
// Keys: keypad Enter saves and plays; left Ctrl with the wheel over a warp changes its pair
// number, the wheel alone over a belt end turns it; Escape quits (asking first when there are
// unsaved changes).
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "game/editor/EditorManager.h"

namespace engine {
class UIImage;
class UILabel;
class UIToggle;
class UIButton;
}  // namespace engine

struct EditorSceneOptions {
    std::filesystem::path resourcesDir;
    std::filesystem::path dataDir;
    std::string file;  // a stage source file to open ("" = stage `stage` of the stage folder)
    int stage = 1;
};

class EditorScene : public engine::Component {
public:
    static inline EditorScene* Instance = nullptr;
    std::unique_ptr<EditorManager> editor;

    ~EditorScene() override;
    void Awake() override { Instance = this; }
    void OnDestroy() override;
    void Update() override;

    // Builds every widget (called once, by BuildEditorScene).
    void Build(const EditorSceneOptions& opts);
    // Copies the model onto the widgets (every frame; tests call it after driving the model).
    void Sync();

    // Widgets the tests look at.
    engine::GameObject* CellObject(int index) const;
    engine::GameObject* PaletteButtonObject(int button) const;
    engine::GameObject* PaletteListObject(int button) const;
    engine::GameObject* ButtonObject(const std::string& name) const;
    engine::GameObject* QuestionObject() const;

private:
    struct CellView {
        engine::GameObject* root = nullptr;
        std::array<engine::UIImage*, 9> images{};  // D B F Un UnSub Item Up T Etc
        engine::UILabel* textB = nullptr;
        engine::UILabel* textT = nullptr;
        engine::GameObject* arrows = nullptr;
        std::array<engine::UIImage*, 5> arrow{};  // U D L R Last
    };
    struct PaletteView {
        engine::GameObject* root = nullptr;
        engine::UIImage* frame = nullptr;
        engine::UIImage* image = nullptr;
        engine::GameObject* list = nullptr;
    };

    void BuildCells(engine::Transform* parent);
    void BuildToggles(engine::Transform* parent);
    void BuildPalette(engine::Transform* parent);
    void BuildControls(engine::Transform* parent);
    void BuildQuestion(engine::Transform* parent);
    void OnBack();

    engine::GameObject* m_root = nullptr;
    std::vector<CellView> m_cells;
    std::vector<PaletteView> m_palette;
    std::array<std::array<engine::UIToggle*, 9>, EditorManager::kRows> m_toggles{};
    engine::UIToggle* m_switch = nullptr;
    engine::UILabel* m_switchText = nullptr;
    engine::UILabel* m_info = nullptr;
    engine::UILabel* m_status = nullptr;
    engine::UILabel* m_file = nullptr;
    engine::UILabel* m_stageNumber = nullptr;
    engine::UILabel* m_brushName = nullptr;
    engine::UIImage* m_brushImage = nullptr;
    engine::GameObject* m_question = nullptr;
    engine::UILabel* m_questionText = nullptr;
    std::vector<std::pair<std::string, engine::GameObject*>> m_buttons;
};

// Builds the editor scene in the current scene; the editor starts at once (its stage shown).
engine::GameObject* BuildEditorScene(const EditorSceneOptions& opts);
