#pragma once

#include "platform/system/SoftInputPanel.h"

// Stands in for the soft input panel while it lives, docked and hidden at first.
class FakeSoftInputPanel final : public platform::SoftInputPanel {
public:
    FakeSoftInputPanel() { platform::setSoftInputPanel(this); }
    ~FakeSoftInputPanel() override { platform::setSoftInputPanel(nullptr); }
    FakeSoftInputPanel(const FakeSoftInputPanel&) = delete;
    FakeSoftInputPanel& operator=(const FakeSoftInputPanel&) = delete;

    unsigned flags() const override { return state; }
    void setFlags(unsigned flags) override { state = flags; }
    unsigned state = kDockedHidden;
};
