/*
 * Builds the wizard's frame and moves the user through its pages. The constructor makes the
 * panels, buttons and three pages; SetIniFile then drops the pages the resource file does not ask
 * for and shows the first one left, or emits OnFinish if there is none. Page changes go through
 * ShowPage, which sets pageIndex_ and then refreshes the title and buttons from it. The setters
 * store a value and pass it on to the pages that remain.
 */
#include "setup/frContainer.h"

#include "setup/LanguageText.h"
#include "setup/SidePicture.h"
#include "setup/Languages.h"
#include "setup/frFinish.h"
#include "setup/frLicense.h"
#include "setup/frWelcome.h"
#include "setup/uScramble.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The frame's size before its parent lays it out. Positions computed from it are provisional;
// resizeEvent corrects them.
constexpr int kDesignWidth = 547;
constexpr int kDesignHeight = 356;
constexpr int kButtonTop = 8;
constexpr int kLabelLeft = 8;

QFrame* panel(const char* name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

QPushButton* button(const char* name, const char* caption, int left, QWidget* parent)
{
    auto* push = new QPushButton(QString::fromLatin1(caption), parent);
    push->setObjectName(QString::fromLatin1(name));
    // `left` counts from the parent panel's edge, not the window's, so the buttons keep their
    // spacing when that panel moves.
    push->setGeometry(left, kButtonTop, TfrmContainter::kButtonWidth, TfrmContainter::kButtonHeight);
    return push;
}

} // namespace

TfrmContainter::TfrmContainter(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmContainter"));
    resize(kDesignWidth, kDesignHeight);

    TopPanel = panel("TopPanel", this);
    TopPanel->setFixedHeight(kTitleBandHeight);
    TopPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TopPanel->setAutoFillBackground(true);
    // The title band is the colour of a text field: white on a light desktop, and dark with light
    // text on a dark one, where a fixed white would leave the title unreadable.
    TopPanel->setBackgroundRole(QPalette::Base);
    TopPanel->setForegroundRole(QPalette::Text);
    lTopString = new QLabel(QStringLiteral("Corvane Installer"), TopPanel);
    lTopString->setObjectName(QStringLiteral("lTopString"));
    QFont bold = lTopString->font();
    bold.setBold(true);
    lTopString->setFont(bold);
    lTopString->move(16, 16);

    QFrame* panel3 = panel("Panel3", this);
    Image1 = new QLabel(panel3);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedWidth(185);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(LoadBuiltInSidePicture()));
    pContainer = panel("pContainer", panel3);
    // The page area must have a grid layout, because AddPage casts to it.
    auto* pages = new QGridLayout(pContainer);
    pages->setContentsMargins(5, 5, 5, 5);
    auto* middle = new QHBoxLayout(panel3);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(Image1);
    middle->addWidget(pContainer, 1);

    QFrame* panel2 = panel("Panel2", this);
    panel2->setFixedHeight(56);
    lbAppName1 = new QLabel(QStringLiteral("Corvane Installer"), panel2);
    lbAppName1->setObjectName(QStringLiteral("lbAppName1"));
    lbAppName1->setEnabled(false);
    lbAppName1->move(kLabelLeft, 2);
    lbAppName1->adjustSize();
    Bevel = panel("Bevel", panel2);
    Bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel->setGeometry(0, 8, 10, 2);
    QFrame* panel1 = panel("Panel1", panel2);
    panel1->setGeometry(0, 56 - 41, kDesignWidth, 41);
    panel4_ = panel("Panel4", panel1);
    // The four buttons sit on a panel of their own, so keeping them at the right edge takes a
    // single move: 547 - 363 puts it at 184 for now.
    panel4_->setGeometry(kDesignWidth - 363, 0, 363, 41);
    // The positions of Back, Next and Finish are only starting values; UpdateButtons places them
    // from Cancel, which stays at 277.
    btBack = button("btBack", "<Back", 33, panel4_);
    btNext = button("btNext", "Next>", 117, panel4_);
    btFinish = button("btFinish", "Finish", 197, panel4_);
    btCancel = button("btCancel", "Cancel", 277, panel4_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(panel3, 1);
    layout->addWidget(panel2);

    connect(btBack, &QPushButton::clicked, this, [this] { btBackClick(); });
    connect(btNext, &QPushButton::clicked, this, [this] { btNextClick(); });
    connect(btFinish, &QPushButton::clicked, this, [this] { emit OnFinish(this); });
    connect(btCancel, &QPushButton::clicked, this, [this] { emit OnCancel(this); });

    // Comes after the page area and its layout exist, since each page is created in the one and
    // added to the other.
    CreatePages();
}

TfrmContainter::~TfrmContainter() = default;

void TfrmContainter::CreatePages()
{
    // The order matters: SetIniFile matches the pages with Use1, Use2 and Use3 by position.
    AddPage(new TfrmWelcome(pContainer));
    auto* license = new TfrmLicense(pContainer);
    AddPage(license);
    AddPage(new TfrmFinish(pContainer));
    connect(license, &TfrmLicense::OnAccept, this, [this] { onAcceptanceChanged(); });
    connect(license, &TfrmLicense::OnDoNotAccept, this, [this] { onAcceptanceChanged(); });
}

void TfrmContainter::AddPage(TfrmWizardBase* page)
{
    // The pages share one grid cell and start hidden; ShowPage makes one of them visible at a
    // time.
    static_cast<QGridLayout*>(pContainer->layout())->addWidget(page, 0, 0);
    page->hide();
    pages_.push_back(page);
}

TfrmWizardBase* TfrmContainter::CurrentPage() const
{
    // Gives null for an index outside the list, which is also the case when no page is left;
    // callers have to allow for it.
    if (pageIndex_ < 0 || pageIndex_ >= static_cast<int>(pages_.size()))
        return nullptr;
    return pages_[static_cast<std::size_t>(pageIndex_)];
}

void TfrmContainter::SetStyle(int style)
{
    // Only the low byte counts, so 0x101 acts as 1. Values other than 0 and 1 leave the band as it
    // is.
    style_ = style & 0xFF;
    if (style_ == 0)
        TopPanel->hide();
    else if (style_ == 1)
        TopPanel->show();
}

void TfrmContainter::SetIniFile(const TScrambeledMemIniFile* iniFile)
{
    iniFile_ = iniFile;
    for (TfrmWizardBase* page : pages_)
        page->IniFile = iniFile;
    // From the last page down, so the positions of the pages still to look at stay as they are.
    const char* keys[] = {"Use1", "Use2", "Use3"};
    // With Use1 = 0, Use2 = 1 and Use3 = 0, the finish page goes first, then the welcome page, and
    // the agreement is left alone. Counting up, removing the first page would shift the agreement
    // to position 0 and Use2 would be applied to the finish page. Keys and positions match only
    // while all three pages are there, so this must run once.
    for (int position = 2; position >= 0; --position) {
        if (iniFile->ReadInteger("General", keys[position], 0) != 0)
            continue;
        TfrmWizardBase* dropped = pages_[static_cast<std::size_t>(position)];
        pages_.erase(pages_.begin() + position);
        // Erasing the pointer only forgets the page; deleting the widget also takes it out of its
        // parent, its layout and its signal connections.
        delete dropped;
    }
    UpdateButtons();
    // Either branch acts before this method returns; a directly connected OnFinish handler has run
    // to its end by then.
    if (!pages_.empty())
        ShowPage(0);
    else
        emit OnFinish(this);
}

void TfrmContainter::SetSourceFolder(const std::string& folder)
{
    sourceFolder_ = folder;
    for (TfrmWizardBase* page : pages_)
        page->SourceFolder = folder;
}

void TfrmContainter::SetCompanyName(const std::string& name)
{
    companyName_ = name;
    for (TfrmWizardBase* page : pages_)
        page->CompanyName = name;
}

void TfrmContainter::SetAppName(const std::string& name)
{
    appName_ = name;
    for (TfrmWizardBase* page : pages_)
        page->AppName = name;
}

void TfrmContainter::ShowPage(int index)
{
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(static_cast<int>(i) == index);
    // Set before the two calls below, because both find the page through it.
    pageIndex_ = index;
    showTitle();
    UpdateButtons();
}

void TfrmContainter::showTitle()
{
    const TfrmWizardBase* page = CurrentPage();
    if (!page)
        return;
    // The page's kind is used, not its position, so titles stay right when pages have been
    // dropped: kind 2 reads "2.TopString".
    const std::string key = std::to_string(page->PageKind) + ".TopString";
    lTopString->setText(QString::fromStdString(languageText(iniFile_, currentLanguage_, key)));
    // The label is in no layout, so it would keep its old width and cut off a longer title.
    lTopString->adjustSize();
}

bool TfrmContainter::CanGoNext() const
{
    const auto* license = dynamic_cast<const TfrmLicense*>(CurrentPage());
    // A page that is no agreement page, or no page at all, does not hold the user back.
    return !license || license->accepted();
}

void TfrmContainter::UpdateButtons()
{
    // isHidden tells what was set on the button itself. isVisible would be false for each of them
    // until the window is on screen, and the state carried over would be wrong.
    WizardButtons buttons{{!btBack->isHidden(), btBack->isEnabled(), btBack->x()},
                          {!btNext->isHidden(), btNext->isEnabled(), btNext->x()},
                          {!btFinish->isHidden(), btFinish->isEnabled(), btFinish->x()}};
    buttons = updateWizardButtons(buttons, static_cast<int>(pages_.size()), pageIndex_, CanGoNext(), btCancel->x(),
                                  kButtonWidth);
    const auto apply = [](QPushButton* push, const WizardButton& state) {
        push->setVisible(state.visible);
        push->setEnabled(state.enabled);
        push->move(state.left, kButtonTop);
    };
    apply(btBack, buttons.back);
    apply(btNext, buttons.next);
    apply(btFinish, buttons.finish);
}

void TfrmContainter::btNextClick()
{
    // No range check is needed: Next is shown only while a later page exists, and Back is hidden
    // on the first.
    ShowPage(pageIndex_ + 1);
    UpdateButtons();
}

void TfrmContainter::btBackClick()
{
    ShowPage(pageIndex_ - 1);
}

// Accepting and refusing both end here; the answer is read back from the agreement page through
// CanGoNext.
void TfrmContainter::onAcceptanceChanged()
{
    // Only the forward button on show follows the choice; a hidden one is left alone.
    QPushButton* forward = btNext->isHidden() ? btFinish : btNext;
    if (!forward->isHidden())
        forward->setEnabled(CanGoNext());
}

void TfrmContainter::SetLanguage(int languageId)
{
    // Stored first because showTitle reads it, and ShowPage needs it later for the titles of other
    // pages.
    currentLanguage_ = languageId;
    btBack->setText(QString::fromStdString(languageText(iniFile_, languageId, "4.BackBtn")));
    btNext->setText(QString::fromStdString(languageText(iniFile_, languageId, "4.NextBtn")));
    btFinish->setText(QString::fromStdString(languageText(iniFile_, languageId, "4.FinishBtn")));
    btCancel->setText(QString::fromStdString(languageText(iniFile_, languageId, "4.CancelBtn")));
    showTitle();
    for (TfrmWizardBase* page : pages_)
        page->SetLanguage(languageId);
}

void TfrmContainter::SetLanguageManager(TLanguageManager* manager)
{
    languageManager_ = manager;
    for (TfrmWizardBase* page : pages_)
        page->LanguageManager = manager;
    // If the welcome page was dropped, another page is in front, the cast gives null and there is
    // no language list to fill.
    auto* welcome = pages_.empty() ? nullptr : dynamic_cast<TfrmWelcome*>(pages_.front());
    if (!welcome)
        return;
    // Passes the page's signal on as the container's own. The unique connection keeps a second
    // call from making each choice arrive twice.
    connect(welcome, &TfrmWelcome::OnLanguageChange, this, &TfrmContainter::OnLanguageChange, Qt::UniqueConnection);
    welcome->FillLanguages();
}

void TfrmContainter::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    auto* panel2 = Bevel->parentWidget();
    const int left = lbAppName1->x();
    // The line fills the space right of the label with equal margins. With the label at 8 and 100
    // wide in a 575 panel, it starts at 116, is 451 long and ends at 567, 8 short of the edge.
    Bevel->setGeometry(2 * left + lbAppName1->width(), 8, panel2->width() - 3 * left - lbAppName1->width(), 2);
    auto* panel1 = panel4_->parentWidget();
    panel1->setGeometry(0, panel2->height() - 41, panel2->width(), 41);
    // Keeps the buttons at the right edge: in a width of 575 the 363 wide panel moves to 212.
    panel4_->move(panel1->width() - panel4_->width(), 0);
}
