/*
 * Puts the text of TextIndex on a label and repeats this when the change event is raised. Enabling
 * a component refreshes its label and subscribes Change; disabling or destroying it unsubscribes,
 * because the stored callback captures the raw this pointer.
 */
#include "game/core/TextLocalization.h"

#include <algorithm>

#include "engine/text/TextLabel.h"
#include "game/core/FontManager.h"
#include "game/core/TableDataManager.h"

void TextLocalization::ChangeEvent::Add(const void* owner, std::function<void()> fn) {
    // Removing the old entry first keeps one subscription per owner, so enabling twice cannot run
    // Change twice per event.
    Remove(owner);
    subs_.emplace_back(owner, std::move(fn));
}

void TextLocalization::ChangeEvent::Remove(const void* owner) {
    std::erase_if(subs_, [owner](const auto& s) { return s.first == owner; });
}

void TextLocalization::ChangeEvent::operator()() {
    // A subscriber may unsubscribe itself or others while the event runs.
    const auto snapshot = subs_;
    for (const auto& [owner, fn] : snapshot) {
        // An earlier callback may have removed this owner, whose object could be gone by now.
        const bool still =
            std::any_of(subs_.begin(), subs_.end(), [o = owner](const auto& s) { return s.first == o; });
        if (still && fn) fn();
    }
}

namespace {
engine::TextLabel* AsLabel(engine::Component* c) {
    return c ? dynamic_cast<engine::TextLabel*>(c) : nullptr;
}

engine::Component* LabelOn(engine::GameObject* go) {
    for (engine::Component* c : go->GetComponents<engine::Component>())
        if (AsLabel(c)) return c;
    return nullptr;
}
}  // namespace

void TextLocalization::Refresh() {
    // The label found is kept, so later refreshes skip the search.
    if (!Text) Text.Reset(LabelOn(gameObject()));
    engine::TextLabel* label = AsLabel(Text.Get());
    if (!label) return;
    TableDataManager* tables = TableDataManager::Instance();
    if (tables) label->SetText(tables->GetLocalizeText(TextIndex));
}

void TextLocalization::Change() {
    Refresh();
    if (auto* fm = GetComponent<FontManager>()) fm->FontSetting();
}

void TextLocalization::OnEnable() {
    Refresh();
    ChangeCall.Add(this, [this] { Change(); });
}

void TextLocalization::OnDisable() {
    ChangeCall.Remove(this);
}

void TextLocalization::OnDestroy() {
    ChangeCall.Remove(this);
}
