// The panel factory of the play scene. List_Panel names the template of each PanelType; the
// first entry of a type wins. Dic_PanelInfo holds one prototype panel per type (an inactive
// instance of its template kept under the manager), so that its flags can be read without
// creating anything in play.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "game/core/GameTypes.h"

class Panel;

struct PanelObj {
    PanelType m_PanelType = PanelType::Default_Full;
    std::string m_PanelObj;  // template name
};

class PanelManager : public engine::Component {
public:
    static inline PanelManager* Instance = nullptr;

    std::vector<PanelObj> List_Panel;
    std::map<PanelType, Panel*> Dic_PanelInfo;

    PanelManager();
    ~PanelManager() override;

    void Awake() override;  // Instance, templates, Dic_PanelInfo
    void OnDestroy() override;

    // A pooled instance of the type's first template under `parentBoard`, activated; nullptr
    // when the type has no template. The caller positions it and calls its Panel's Init.
    engine::GameObject* CreatePanel(PanelType type, engine::Transform* parentBoard);
    // The template panel of the type (its flags), without creating anything; nullptr when none.
    Panel* GetPanelInfo(PanelType type);

    // Fills Dic_PanelInfo from List_Panel (the first entry of a type wins).
    void BuildPanelInfo();

    static std::string TemplateName(PanelType type);
    // The sprite of a panel kind: "panel_<type in lower case>", with "_<n>" for n layers left on
    // the kinds drawn layer by layer (bread, ice and lolly cages, wafer); the floor is
    // "cell_floor" (n 0) and "cell_floor_dark" (n 1). The coloured kinds (cracker, ring) use one
    // sprite tinted with their colour.
    static std::string SpriteName(PanelType type, int n = 0);
    // The sprite list a type's template carries.
    static std::vector<std::string> SpriteList(PanelType type);
    // Every PanelType that has a template (all but the jewel-tree parts B..D, which stack A).
    static const std::vector<PanelType>& TemplateTypes();
    static void RegisterTemplates();

private:
    std::vector<engine::ObjectHandle> m_prototypes;
};
