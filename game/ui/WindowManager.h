// The window framework: windows are created from their templates on first open and kept;
// windows that answer the back key form an ordered list whose last entry is the top window.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "game/ui/WindowIds.h"

class BaseWindow : public engine::Component {
public:
    int Depth = 0;
    std::function<void()> OpenCall;   // one-shot, run when the window is activated
    std::function<void()> CloseCall;  // one-shot, run when the window is deactivated

    virtual void OnInit() = 0;
    void Close();
    WindowIds id = WindowIds::none;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class BackBaseWindow : public BaseWindow {
public:
    virtual void BackButtonClick() = 0;
};

class WindowManager : public engine::Component {
public:
    static inline WindowManager* instance = nullptr;

    engine::GameObject* m_windowRoot = nullptr;
    std::vector<BackBaseWindow*> m_backWindowList;
    std::map<WindowIds, engine::Ref<BaseWindow>> m_windowList;
    bool isPause = false;

    WindowManager();
    ~WindowManager() override;

    BaseWindow* Open(WindowIds id);
    template <class T>
    T* Open(WindowIds id) {
        return dynamic_cast<T*>(Open(id));
    }
    BaseWindow* GetWindow(WindowIds id);
    template <class T>
    T* GetWindow(WindowIds id) {
        return dynamic_cast<T*>(GetWindow(id));
    }
    void Close(WindowIds id);
    void Close(BaseWindow* window);
    void CloseAll();
    bool IsActive(WindowIds id);
    void BackgroundSetting();
    static void SetActive(engine::GameObject* obj, bool active);
    engine::GameObject* Load(const std::string& path);
};
