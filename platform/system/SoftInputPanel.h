#pragma once

namespace platform {

// The soft input panel of a handheld: its state flags and a way to change them.
// Flags 2: docked and hidden; 3: docked and shown. Other states (floating, locked) exist
// on devices that have them and are left alone by callers.
class SoftInputPanel {
public:
    static constexpr unsigned kDockedHidden = 2;
    static constexpr unsigned kDockedShown = 3;

    virtual ~SoftInputPanel() = default;
    virtual unsigned flags() const = 0;
    virtual void setFlags(unsigned flags) = 0;
};

// The panel the program uses; tests install a fake with setSoftInputPanel.
SoftInputPanel& softInputPanel();
// Replaces the panel (nullptr restores the platform's own). The caller keeps ownership.
void setSoftInputPanel(SoftInputPanel* panel);

} // namespace platform
