#pragma once

#include "setup/frWizardBase.h"

class QComboBox;
class QLabel;

// The welcome page (kind 1): three texts and the language choice.
class TfrmWelcome : public TfrmWizardBase {
    Q_OBJECT
public:
    explicit TfrmWelcome(QWidget* parent);

    void SetLanguage(int languageId) override;
    // Fills the language choice from the manager; hides it when there is nothing to choose.
    void FillLanguages();

    QLabel* lWelcome1;
    QLabel* lWelcome2;
    QLabel* lWelcome3;
    QLabel* lWelcome4;
    QComboBox* cbLanguage;

signals:
    // The user chose another language; the manager's current language is already the new one.
    void OnLanguageChange(QObject* sender);

protected:
    void FrameResize() override;

private:
    void cbLanguageChange(int index);
};
