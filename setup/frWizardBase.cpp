#include "setup/frWizardBase.h"

#include "setup/LanguageText.h"

TfrmWizardBase::TfrmWizardBase(int pageKind, QWidget* parent) : QFrame(parent), PageKind(pageKind) {}

void TfrmWizardBase::SetLanguage(int languageId)
{
    CurrentLanguage = languageId;
}

QString TfrmWizardBase::text(const char* key) const
{
    return QString::fromStdString(languageText(IniFile, CurrentLanguage, key));
}

void TfrmWizardBase::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    FrameResize();
}
