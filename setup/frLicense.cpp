#include "setup/frLicense.h"

#include "setup/AgreementFile.h"
#include "setup/AgreementText.h"
#include "setup/Languages.h"
#include "setup/LanguageText.h"

#include <QLabel>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

TfrmLicense::TfrmLicense(QWidget* parent)
    : TfrmWizardBase(Agreement, parent),
      lLicense1(new QLabel(QStringLiteral("lLicense1"))),
      RichEdit1(new QTextEdit),
      rbAccept(new QRadioButton(QStringLiteral("rbAccept"))),
      rbDoNotAccept(new QRadioButton(QStringLiteral("rbDoNotAccept"))),
      panel1_(new QFrame),
      panel2_(new QFrame)
{
    setObjectName(QStringLiteral("frmLicense"));
    lLicense1->setObjectName(QStringLiteral("lLicense1"));
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    rbAccept->setObjectName(QStringLiteral("rbAccept"));
    rbDoNotAccept->setObjectName(QStringLiteral("rbDoNotAccept"));

    lLicense1->setParent(panel1_);
    lLicense1->setWordWrap(true);
    lLicense1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panel1_->setFixedHeight(73);
    rbAccept->setParent(panel2_);
    rbDoNotAccept->setParent(panel2_);
    rbAccept->move(8, 9);
    rbDoNotAccept->move(8, 33);
    panel2_->setFixedHeight(58);
    RichEdit1->setReadOnly(true);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The agreement is read, not edited: every paragraph wraps at the box's width, and a word
    // longer than a line breaks where it must, so nothing runs off the right edge.
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel1_);
    layout->addWidget(RichEdit1, 1);
    layout->addWidget(panel2_);

    rbDoNotAccept->setChecked(true);
    connect(rbAccept, &QRadioButton::clicked, this, [this] { emit OnAccept(this); });
    connect(rbDoNotAccept, &QRadioButton::clicked, this, [this] { emit OnDoNotAccept(this); });
}

bool TfrmLicense::accepted() const
{
    return rbAccept->isChecked();
}

std::string TfrmLicense::AgreementFileName() const
{
    return ::AgreementFileName(SourceFolder, languageText(IniFile, CurrentLanguage, "2.EULA"),
                               LanguageIdToName(CurrentLanguage));
}

void TfrmLicense::SetLanguage(int languageId)
{
    TfrmWizardBase::SetLanguage(languageId);
    lLicense1->setText(text("2.License1"));
    rbAccept->setText(text("2.Accept"));
    rbDoNotAccept->setText(text("2.DoNotAccept"));
    rbAccept->adjustSize();
    rbDoNotAccept->adjustSize();
    loadAgreement();
    FrameResize();
}

void TfrmLicense::loadAgreement()
{
    RichEdit1->clear();
    QTextDocument* loaded = loadAgreementDocument(AgreementFileName(), CompanyName, AppName, RichEdit1);
    RichEdit1->setDocument(loaded);
    delete agreement_;
    agreement_ = loaded;
    // The view starts at the top of the text.
    QTextCursor start = RichEdit1->textCursor();
    start.movePosition(QTextCursor::Start);
    RichEdit1->setTextCursor(start);
}

void TfrmLicense::FrameResize()
{
    lLicense1->setGeometry(8, 8, panel1_->width() - 8, panel1_->height() - 8);
}
