// Keeps a label's text in the current display language: it shows the localisation text of
// `TextIndex`, and shows it again (with the language's font, when the object also carries a
// FontManager) whenever `ChangeCall` is raised after a change of language.
#pragma once

#include <functional>
#include <vector>

#include "engine/object/GameObject.h"

class TextLocalization : public engine::Component {
public:
    // A multicast callback without arguments; every active TextLocalization is subscribed.
    class ChangeEvent {
    public:
        void Add(const void* owner, std::function<void()> fn);
        void Remove(const void* owner);
        // Calls every subscriber (those subscribed when the call starts and still subscribed).
        void operator()();
        size_t count() const { return subs_.size(); }

    private:
        std::vector<std::pair<const void*, std::function<void()>>> subs_;
    };

    // The label (a UILabel or TextMesh component); when unset, the label on this object.
    engine::Ref<engine::Component> Text;
    int TextIndex = 0;
    static inline ChangeEvent ChangeCall;

    // Shows the text again, then applies the font of a FontManager on this object.
    void Change();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Refresh();
};
