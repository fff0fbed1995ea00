#pragma once

#include "setup/frWizardBase.h"

#include <string>

class QLabel;
class QRadioButton;
class QTextDocument;
class QTextEdit;

// The agreement page (kind 2): the agreement text of the current language and the choice to
// accept it; the container lets the user on only after "accept".
class TfrmLicense : public TfrmWizardBase {
    Q_OBJECT
public:
    explicit TfrmLicense(QWidget* parent);

    // Throws SetupError when the agreement text cannot be read.
    void SetLanguage(int languageId) override;
    std::string AgreementFileName() const;
    bool accepted() const;

    QLabel* lLicense1;
    QTextEdit* RichEdit1;
    QRadioButton* rbAccept;
    QRadioButton* rbDoNotAccept;

signals:
    void OnAccept(QObject* sender);
    void OnDoNotAccept(QObject* sender);

protected:
    void FrameResize() override;

private:
    void loadAgreement();

    QTextDocument* agreement_ = nullptr; // the text on show, the box's own until the first load
    QFrame* panel1_;
    QFrame* panel2_;
};
