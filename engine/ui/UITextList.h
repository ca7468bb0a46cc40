// A scrolling list of text entries shown in one label (chat logs, long notes).
//
// Entries are kept in the order added (at most `paragraphHistory`, the oldest dropped first);
// each may hold several lines ('\n'). The label shows as many lines as fit its height (font
// size plus line spacing per line), starting at the line the scroll value picks: 0 shows the
// first lines, 1 the last ones; a list that fits shows everything whatever the value. The
// scroll value is what a scroll bar beside the list would drive.
#pragma once

#include <string>
#include <vector>

#include "engine/object/GameObject.h"

namespace engine {

class UILabel;

class UITextList : public Component {
public:
    UILabel* textLabel = nullptr;  // the label on the same object unless set
    int paragraphHistory = 100;

    void Add(const std::string& text);
    void Clear();
    const std::vector<std::string>& entries() const { return entries_; }

    float scrollValue() const { return scroll_; }
    void SetScrollValue(float v);
    // Lines in the list, and lines the label shows at once.
    int lineCount() const { return int(lines_.size()); }
    int visibleLines() const;
    // The label's text as shown now.
    std::string shownText() const;

    void Awake() override;

private:
    void Rebuild();
    void Show();
    std::vector<std::string> entries_;
    std::vector<std::string> lines_;
    float scroll_ = 0;
};

}  // namespace engine
