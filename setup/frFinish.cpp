#include "setup/frFinish.h"

#include <QLabel>

TfrmFinish::TfrmFinish(QWidget* parent)
    : TfrmWizardBase(Finish, parent),
      lFinish1(new QLabel(QStringLiteral("lFinish1"), this)),
      lFinish2(new QLabel(QStringLiteral("lFinish2"), this))
{
    setObjectName(QStringLiteral("frmFinish"));
    lFinish1->setObjectName(QStringLiteral("lFinish1"));
    lFinish2->setObjectName(QStringLiteral("lFinish2"));
    for (QLabel* label : {lFinish1, lFinish2}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
}

void TfrmFinish::SetLanguage(int languageId)
{
    TfrmWizardBase::SetLanguage(languageId);
    lFinish1->setText(text("3.String1"));
    lFinish2->setText(text("3.String2"));
    FrameResize();
}

void TfrmFinish::FrameResize()
{
    const int width = this->width() - 10;
    lFinish1->setGeometry(8, 8, width, lFinish1->heightForWidth(width));
    lFinish2->setGeometry(8, lFinish1->geometry().bottom() + 1 + 8, width, lFinish2->heightForWidth(width));
}
