// The window framework.
//
// Windows are created from their templates ("ui/" + the WindowIds name) on first open, kept
// and reused: each opening runs the window's OnInit again, so a window resets itself there and
// its opener configures it right after Open returns. Windows that answer the back key
// (BackBaseWindow) form an ordered list whose last entry is the top window; a window opened
// (or reopened) goes on top with a drawing depth 10 above the highest listed one (10 when
// alone), and one shared dim background sits right below the top window's panel and keeps
// touches off whatever lies under it.
//
// A window closes itself with BaseWindow::Close: with a close-animation receiver (IAniWindow)
// on its object the window stays up until the clip's end event, without one it goes at once.
// From the moment the close starts the window takes no input (its buttons are switched off
// until it opens again), so a second tap cannot repeat what the first one did. Work that must
// follow the window's disappearance goes into its one-shot CloseCall.
//
// The back key (Escape), each frame: a running tutorial page is skipped first; otherwise the
// key is ignored while input is locked; the top active window of the list answers it; with no
// such window the quit window opens outside play, and the pause window in play when the board
// is idle or the stage is cleared.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "game/ui/WindowIds.h"

namespace engine {
class Animator;
class UIPanel;
}  // namespace engine

// A close-animation receiver on a window's root object.
class IAniWindow {
public:
    virtual ~IAniWindow() = default;
    void AddEndAniCall(std::function<void()> fn) { EndAniCall.push_back(std::move(fn)); }
    void RemoveEndAniCall() { EndAniCall.clear(); }
    virtual void CloseAni() = 0;

protected:
    // Runs every subscriber once, then forgets them.
    void RunEndAniCall();
    std::vector<std::function<void()>> EndAniCall;
};

// Receivers driven by the window's animator: CloseAni sets a bool, the close clip's end
// event clears it and runs EndAniCall. `Child` pops up ("TO_TOP"), `Banner` slides down
// ("TO_BOTTOM"); `Parent` ends on either of its two events.
class AniWindowReceiver : public engine::Component, public IAniWindow {
public:
    engine::Animator* ani = nullptr;
    void CloseAni() override;

protected:
    AniWindowReceiver(std::string closeBool, std::vector<std::pair<std::string, std::string>> endEvents)
        : closeBool_(std::move(closeBool)), endEvents_(std::move(endEvents)) {}
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::string closeBool_;
    std::vector<std::pair<std::string, std::string>> endEvents_;  // event name, bool it clears
};

class Child : public AniWindowReceiver {
public:
    Child() : AniWindowReceiver("TO_TOP", {{"Popup_pop", "TO_TOP"}}) {}
};
class Banner : public AniWindowReceiver {
public:
    Banner() : AniWindowReceiver("TO_BOTTOM", {{"Popup_pop", "TO_BOTTOM"}}) {}
};
class Parent : public AniWindowReceiver {
public:
    Parent()
        : AniWindowReceiver("TO_BOTTOM", {{"Popup_pop_WorldMap", "TO_BOTTOM"}, {"Popup_pop_Game", "COMEBACK_GAME"}}) {}
};

// Sets the animator's "SCALE_CHK" from two clip events.
class ScaleAni : public engine::Component {
protected:
    void Awake() override;
    void OnDestroy() override;
};

class BaseWindow : public engine::Component {
public:
    int Depth = 0;                    // how far the window's depths are shifted; set by the manager
    std::function<void()> OpenCall;   // one-shot, run when the window is activated
    std::function<void()> CloseCall;  // one-shot, run when the window is deactivated
    WindowIds id = WindowIds::none;

    virtual void OnInit() = 0;
    // Closes the window, through its close animation when it has one.
    void Close();
    // True from the start of a close until the window opens again.
    bool isClosing() const { return m_closing; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class WindowManager;
    void SetTakesInput(bool on);
    bool m_closing = false;
};

class BackBaseWindow : public BaseWindow {
public:
    virtual void BackButtonClick() = 0;
};

// A window that closes itself on its close button and on the back key, and does nothing else.
class NormalWindow : public BackBaseWindow {
public:
    void OnInit() override {}
    void BackButtonClick() override { ExitClick(); }
    void ExitClick() { Close(); }
};

class WindowManager : public engine::Component {
public:
    static inline WindowManager* instance = nullptr;

    engine::GameObject* m_windowRoot = nullptr;
    engine::GameObject* m_background = nullptr;  // made in Awake when the scene gives none
    std::vector<BackBaseWindow*> m_backWindowList;
    std::map<WindowIds, engine::Ref<BaseWindow>> m_windowList;
    bool isPause = false;
    // Moves each time any manager makes and lists a window (the only change that can give
    // GetWindow a window where it gave none), so that a caller may keep a miss until it moves.
    // Shared by all managers, so that a new manager never repeats an old one's count.
    static uint64_t windowsMade() { return s_windowsMade; }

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

    // The names of the open windows, top first: the back-key list, then open windows that are
    // not on it.
    std::vector<std::string> OpenWindowNames();

    // The back key's whole rule (called each frame the key goes down).
    void BackKey();
    // The app went to the background (true) or came back (false).
    void OnApplicationPause(bool paused);

protected:
    void Awake() override;
    void Update() override;

private:
    static inline uint64_t s_windowsMade = 0;
    void MakeBackground();
};
