#pragma once
// ToolButton: a button of the scene's system bar. An engine advanced button whose label text is
// also its note: resting the cursor on it for the long-hover time posts the scene's note event
// with the label, leaving after a long hover posts the event that hides the note; every other
// event is the advanced button's. The label is borrowed by the posted event, so it lives as long
// as the button (the engine core owns the button). GUI thread only.

#include "engine/game/AdvancedButton.h"

#include <string>

namespace table {

class ToolButton : public engine::AdvancedButton
{
public:
    static constexpr std::int32_t kShowNoteEvent = 210051;
    static constexpr std::int32_t kHideNoteEvent = 210052;

    ToolButton() : AdvancedButton(Variant::Table) {}

    int OnEvent(const engine::GameEvent* event) override;
    void SetLabel(std::string label) { m_label_text = std::move(label); }
    const std::string& Label() const { return m_label_text; }

private:
    std::string m_label_text;
};

} // namespace table
