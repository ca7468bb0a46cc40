/*
 * Splits stored entries into lines and writes the window of them picked by the scroll value into a
 * label. Add and Clear rebuild the line list and then show it; SetScrollValue only shows it again.
 * Lines are split at '\n' alone, not by the label's wrapping.
 */
#include "engine/ui/UITextList.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UILabel.h"

namespace engine {

void UITextList::Awake() {
    if (!textLabel) textLabel = GetComponent<UILabel>();
}

void UITextList::Add(const std::string& text) {
    entries_.push_back(text);
    if (paragraphHistory > 0 && int(entries_.size()) > paragraphHistory)
        entries_.erase(entries_.begin(), entries_.begin() + (long(entries_.size()) - paragraphHistory));
    Rebuild();
}

void UITextList::Clear() {
    entries_.clear();
    Rebuild();
}

void UITextList::SetScrollValue(float v) {
    // NaN would pass through clamp, so non-finite values become 0 first.
    scroll_ = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
    Show();
}

int UITextList::visibleLines() const {
    if (!textLabel) return int(lines_.size());
    const float line = float(textLabel->fontSize()) + textLabel->spacing().y;
    if (line <= 0) return int(lines_.size());
    return std::max(1, int(std::floor(textLabel->size().y / line)));
}

std::string UITextList::shownText() const {
    const int visible = visibleLines();
    const int hidden = std::max(0, int(lines_.size()) - visible);
    const int first = int(std::lround(scroll_ * float(hidden)));
    std::string out;
    for (int i = first; i < int(lines_.size()) && i < first + visible; ++i) {
        if (i > first) out += '\n';
        out += lines_[size_t(i)];
    }
    return out;
}

void UITextList::Rebuild() {
    lines_.clear();
    for (const std::string& e : entries_) {
        size_t start = 0;
        while (true) {
            const size_t nl = e.find('\n', start);
            lines_.push_back(e.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    Show();
}

void UITextList::Show() {
    if (textLabel) textLabel->SetText(shownText());
}

}  // namespace engine
