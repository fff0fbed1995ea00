#include "setup/frWelcome.h"

#include "setup/Languages.h"
#include "setup/SetupError.h"

#include <QComboBox>
#include <QLabel>

namespace {

QLabel* wrappingLabel(const char* objectName, const char* designed, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(designed), parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmWelcome::TfrmWelcome(QWidget* parent)
    : TfrmWizardBase(Welcome, parent),
      lWelcome1(wrappingLabel("lWelcome1",
                              "Welcome to the %SoftwareName% Setup, that will install %SoftwareName% in your computer.",
                              this)),
      lWelcome2(wrappingLabel("lWelcome2",
                              "This setup program will copy files onto your hard disk to be installed on your Windows "
                              "CE device the next time it establishes a connection.  Click the Next button to continue "
                              "or click the Cancel button to exit.",
                              this)),
      lWelcome3(wrappingLabel("lWelcome3", "WARNING: This program is protected by copyright law and international treaties.",
                              this)),
      lWelcome4(new QLabel(QStringLiteral("Please choose language for the installation:"), this)),
      cbLanguage(new QComboBox(this))
{
    setObjectName(QStringLiteral("frmWelcome"));
    lWelcome4->setObjectName(QStringLiteral("lWelcome4"));
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setFixedWidth(145);
    cbLanguage->setEditable(false);
    connect(cbLanguage, &QComboBox::activated, this, &TfrmWelcome::cbLanguageChange);
}

void TfrmWelcome::SetLanguage(int languageId)
{
    TfrmWizardBase::SetLanguage(languageId);
    lWelcome1->setText(text("1.String1"));
    lWelcome2->setText(text("1.String2"));
    lWelcome3->setText(text("1.String3"));
    lWelcome4->setText(text("1.String4"));
    FrameResize();
}

void TfrmWelcome::FillLanguages()
{
    const auto hideChoice = [this] {
        cbLanguage->hide();
        lWelcome4->hide();
    };
    if (!LanguageManager || LanguageManager->Languages().Count() < 2) {
        hideChoice();
        return;
    }
    cbLanguage->clear();
    const TLanguages& languages = LanguageManager->Languages();
    for (std::size_t i = 0; i < languages.Count(); ++i) {
        const TLanguageItem& item = languages[i];
        // "Neutral" is the fallback, never a choice.
        if (item.LanguageId == NeutralLanguageId)
            continue;
        cbLanguage->addItem(QString::fromStdString(item.DisplayName()), item.LanguageId);
        if (item.LanguageId == LanguageManager->CurrentLanguage())
            cbLanguage->setCurrentIndex(cbLanguage->count() - 1);
    }
    if (cbLanguage->findData(LanguageManager->CurrentLanguage()) < 0)
        cbLanguage->setCurrentIndex(-1);
    if (cbLanguage->count() <= 1)
        hideChoice();
}

void TfrmWelcome::cbLanguageChange(int index)
{
    if (!LanguageManager || index < 0)
        return;
    LanguageManager->SetCurrentLanguage(cbLanguage->itemData(index).toInt());
    emit OnLanguageChange(this);
}

void TfrmWelcome::FrameResize()
{
    const int width = this->width() - 8;
    int top = 6;
    for (QLabel* label : {lWelcome1, lWelcome2, lWelcome3}) {
        label->setGeometry(8, top, width, label->heightForWidth(width));
        top = label->geometry().bottom() + 1 + 8;
    }
    lWelcome4->adjustSize();
    lWelcome4->move(8, height() - 26 - lWelcome4->height());
    cbLanguage->move(lWelcome4->geometry().right() + 1 + 4, lWelcome4->y() - 5);
}
