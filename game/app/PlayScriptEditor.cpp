/*
 * Carries out script lines for the level editor by injecting pointer, wheel and key events, and
 * reads the editor's state back as JSON. CheckEditorScriptArgs judges a line from its text alone;
 * EditorScriptStep converts the numbers again without testing them, so a line has to pass the
 * check before it is run. A step finds the editor through EditorScene::Instance, turns cells and
 * palette buttons into window pixels through the scene's camera, and calls `frame` between events
 * so that a press and its release fall in different frames.
 */
#include "game/app/PlayScriptEditor.h"

#include <charconv>
#include <cstdlib>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/app/PlayScript.h"
#include "game/editor/EditorScene.h"
#include "game/editor/EditorTestRun.h"

namespace crumbfall {

namespace {

// The whole string has to be a number: "12" passes, while "12px" fails because parsing stops at
// the p. An empty string and a value too large for int fail too. `out` may have been written even
// when the result is false.
bool Int(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The editor grid is 9 by 9. Holding both indexes to 0 to 8 keeps x + 9 * y within 0 to 80.
bool Cell(const std::string& s) {
    int v = 0;
    return Int(s, v) && v >= 0 && v <= 8;
}

// Goes from the object's local space to the world and then to window pixels. The editor scene and
// its camera must exist, since neither pointer is tested here.
engine::Vec2 ScreenOf(engine::Transform* t, engine::Vec3 local) {
    EditorScene* es = EditorScene::Instance;
    auto* cam = es->gameObject()->transform()->Find("EditorCamera")->gameObject()->GetComponent<engine::Camera>();
    const engine::Vec3 s = cam->WorldToScreenPoint(t->TransformPoint(local));
    return {s.x, s.y};
}

// Cells are numbered row by row, so column 2, row 1 is cell 11. The offset is in the cell object's
// own space, so it follows the object's scale and position.
engine::Vec2 CellCentre(int x, int y) {
    return ScreenOf(EditorScene::Instance->CellObject(x + 9 * y)->transform(), {40, -40, 0});
}

// The editor is tested first and wins if both are present. The empty result equals neither name
// that wait-scene accepts, so a wait goes on through the gap between two scenes.
std::string SceneName() {
    if (EditorScene::Instance) return "EditorMode";
    if (engine::Scene::Current() && engine::Scene::Current()->FindObject("Threematch")) return "Threematch";
    return "";
}

}  // namespace

bool IsEditorScriptVerb(const std::string& v) {
    return v == "brush" || v == "paint" || v == "erase" || v == "wheel" || v == "wait-scene";
}

// In each branch the argument count is tested before an argument is read, so the indexing below
// stays in range. `i` only receives parsed values and is not passed on.
std::string CheckEditorScriptArgs(const ScriptLine& l) {
    const auto& a = l.args;
    const size_t n = a.size();
    int i = 0;
    if (l.verb == "brush") {
        if (n < 1 || n > 2) return "brush takes a palette button's name and an optional brush number";
        if (n == 2 && (!Int(a[1], i) || i < 0)) return "'" + a[1] + "' is not a brush number";
        return "";
    }
    if (l.verb == "paint" || l.verb == "erase") {
        if (n != 2 && n != 4) return l.verb + " takes X1 Y1 and optionally X2 Y2 (editor columns and rows)";
        for (const std::string& s : a)
            if (!Cell(s)) return "'" + s + "' is not an editor column or row (0 to 8)";
        return "";
    }
    if (l.verb == "wheel") {
        if (n < 3 || n > 4) return "wheel takes X Y N and optionally 'ctrl'";
        if (!Cell(a[0]) || !Cell(a[1])) return "wheel needs an editor column and row (0 to 8)";
        // Zero is refused because it would send no wheel event; negative counts are allowed and
        // turn the wheel the other way.
        if (!Int(a[2], i) || i == 0) return "'" + a[2] + "' is not a number of wheel steps";
        if (n == 4 && a[3] != "ctrl") return "wheel takes 'ctrl' last, not '" + a[3] + "'";
        return "";
    }
    if (l.verb == "wait-scene") {
        if (n < 1 || n > 2) return "wait-scene takes a scene name and an optional frame limit";
        if (a[0] != "EditorMode" && a[0] != "Threematch")
            return "unknown scene '" + a[0] + "' (EditorMode or Threematch)";
        if (n == 2 && (!Int(a[1], i) || i < 0)) return "'" + a[1] + "' is not a number of frames";
        return "";
    }
    return "unknown command '" + l.verb + "'";
}

bool EditorScriptStep(const ScriptLine& l, std::string& why, const std::function<void()>& frame) {
    const auto& a = l.args;
    engine::Input& in = engine::Input::Get();
    // Drops the verdict of Int, which is fine only for arguments that CheckEditorScriptArgs has
    // accepted.
    auto num = [&](size_t k) {
        int v = 0;
        Int(a[k], v);
        return v;
    };
    // Handled before the editor is looked up, because this wait has to work while no editor
    // exists.
    if (l.verb == "wait-scene") {
        const int max = a.size() > 1 ? num(1) : PlayScriptRunner::kDefaultMaxFrames;
        // The scene is tested before each frame, so one that is already there costs no frames, and
        // a limit of 0 is a plain test.
        for (int f = 0; f < max && SceneName() != a[0]; ++f) frame();
        if (SceneName() != a[0]) {
            why = "the scene is still '" + SceneName() + "' after " + std::to_string(max) + " frames";
            return false;
        }
        return true;
    }
    EditorScene* es = EditorScene::Instance;
    if (!es) {
        why = "the editor is not on screen";
        return false;
    }
    if (l.verb == "brush") {
        EditorPalette* p = es->editor->palette();
        int k = -1;
        // The search runs to the end, so if several buttons share the name the last one is taken.
        for (size_t b = 0; b < p->buttons.size(); ++b)
            if (p->buttons[b]->m_Name == a[0]) k = int(b);
        if (k < 0) {
            why = "no palette button named '" + a[0] + "'";
            return false;
        }
        // The frame after the press lets it be handled before the release arrives, and the second
        // frame lets the click take effect before the next place is worked out.
        auto click = [&](engine::Vec2 pos, engine::PointerButton b) {
            in.InjectPointerMove(pos);
            in.InjectPointerDown(pos, b);
            frame();
            in.InjectPointerUp(pos, b);
            frame();
        };
        const engine::Vec2 button = ScreenOf(es->PaletteButtonObject(k)->transform(), {0, 0, 0});
        if (a.size() == 1) {
            click(button, engine::PointerButton::Left);
            return true;
        }
        const int j = num(1);
        engine::GameObject* list = es->PaletteListObject(k);
        // Brushes count from 0: a list with 3 children takes 0 to 2.
        if (j >= list->transform()->childCount()) {
            why = "the button '" + a[0] + "' has " + std::to_string(list->transform()->childCount()) + " brushes";
            return false;
        }
        // The list is opened only when it is closed. The brush's position is asked for after that
        // click, once its frames have run.
        if (!list->activeSelf()) click(button, engine::PointerButton::Right);
        click(ScreenOf(list->transform()->GetChild(j), {0, 0, 0}), engine::PointerButton::Left);
        return true;
    }
    if (l.verb == "paint" || l.verb == "erase") {
        const auto b = l.verb == "paint" ? engine::PointerButton::Left : engine::PointerButton::Right;
        // Without a second cell the end equals the start, so the loop below is skipped and the
        // stroke is a press and release on one cell.
        int x = num(0), y = num(1);
        const int x2 = a.size() > 2 ? num(2) : x, y2 = a.size() > 2 ? num(3) : y;
        in.InjectPointerMove(CellCentre(x, y));
        frame();
        in.InjectPointerDown(CellCentre(x, y), b);
        frame();
        // Moves one cell a frame, columns first, so that no cell on the way is jumped over. From 2
        // 1 to 4 3 the pointer visits (3,1), (4,1), (4,2) and (4,3).
        while (x != x2 || y != y2) {
            if (x != x2)
                x += x2 > x ? 1 : -1;
            else
                y += y2 > y ? 1 : -1;
            in.InjectPointerMove(CellCentre(x, y));
            frame();
        }
        in.InjectPointerUp(CellCentre(x, y), b);
        frame();
        return true;
    }
    if (l.verb == "wheel") {
        const bool ctrl = a.size() > 3;
        in.InjectPointerMove(CellCentre(num(0), num(1)));
        // Ctrl goes down a frame before the first wheel step, so it already counts as held when
        // that step arrives.
        if (ctrl) in.InjectKey(engine::Key::LeftCtrl, true);
        frame();
        const int steps = num(2);
        // One unit step a frame: -3 sends -1 three times.
        for (int s = 0; s < std::abs(steps); ++s) {
            in.InjectWheel(steps > 0 ? 1.0f : -1.0f);
            frame();
        }
        // Left held, the key would also affect the script lines that follow.
        if (ctrl) in.InjectKey(engine::Key::LeftCtrl, false);
        frame();
        return true;
    }
    why = "unknown command '" + l.verb + "'";
    return false;
}

nlohmann::json DumpEditorState() {
    EditorScene* es = EditorScene::Instance;
    if (!es || !es->editor) return nullptr;
    EditorManager& ed = *es->editor;
    nlohmann::json j;
    j["stage"] = ed.m_Stage;
    j["file"] = ed.StageFilePath().string();
    j["unsaved"] = ed.IsDirty();
    j["message"] = ed.m_Status;
    j["message_is_error"] = ed.m_StatusError;
    j["question"] = ed.m_Question ? nlohmann::json(ed.m_Question->text) : nlohmann::json(nullptr);
    j["view"] = ed.ToggleSwitchText;
    nlohmann::json rows = nlohmann::json::array();
    // With no stage data loaded, "pieces" stays an empty array.
    if (ed.CSD)
        for (int y = 0; y < 9; ++y) {
            std::string row;
            for (int x = 0; x < 9; ++x) {
                const EBoard& c = ed.m_ListEBoard[size_t(x + 9 * y)];
                // The piece's colour letter as on the field, '#' a cell that holds none.
                static const char kLetters[] = ".RYGBPO*";
                // The clamp keeps the index inside the eight letters: colour 2 gives 'Y', and a
                // value above 7 gives '*'.
                row += c.Item_Comp ? kLetters[std::clamp(int(c.Item_Comp->m_ColorType), 0, 7)] : '#';
            }
            rows.push_back(row);
        }
    j["pieces"] = rows;
    j["info"] = ed.TextInfo;
    return j;
}

}  // namespace crumbfall
