#pragma once

#include "setup/frWizardBase.h"

class QLabel;

// The finish page (kind 3): two texts before the hand-over to the application manager.
class TfrmFinish : public TfrmWizardBase {
    Q_OBJECT
public:
    explicit TfrmFinish(QWidget* parent);

    void SetLanguage(int languageId) override;

    QLabel* lFinish1;
    QLabel* lFinish2;

protected:
    void FrameResize() override;
};
