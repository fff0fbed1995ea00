/*
 * Runs the setup window from start-up to hand-off. FormCreate reads the pointer file, then the
 * resource file it names, and feeds the wizard container, whose signals come back as
 * RunApplicationManager, ConfirmQuit and LanguageChanged. A wizard without pages emits its finish
 * signal while FormCreate is still running, so the outcome travels through handedOver_ and
 * noPageFailure_. An event filter on the application also routes the paging keys to the agreement
 * text.
 */
#include "setup/fMain.h"

#include "common/ui/UserDialogs.h"
#include "setup/LanguageText.h"
#include "setup/MemIniFile.h"
#include "setup/SetupError.h"
#include "setup/SidePicture.h"
#include "setup/frContainer.h"
#include "setup/frLicense.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

namespace {

constexpr char kMissingFiles[] =
    "Setup Wizard could not find the necessery resource files. The setup process will terminate!";

// The hourglass through Qt. Between two slices of the wait the window is repainted, though it
// takes no input: a setup that leaves its window unpainted while the application manager runs
// looks dead.
class QtApplicationHooks final : public TApplicationHooks {
public:
    // Qt keeps override cursors on a stack, so each call needs its own RestoreCursor.
    void ShowHourglass() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void RestoreCursor() override { QApplication::restoreOverrideCursor(); }
    bool Terminated() override
    {
        // Clicks and keys stay queued during this call, so the user cannot press Finish or Cancel
        // again from inside it. The answer is always false: this window never asks for the wait to
        // be cut short.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return false;
    }
};

bool fileExists(const std::string& path)
{
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // missing, and so does a folder.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

} // namespace

TfmSetup::TfmSetup(std::string setupFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      setupFolder_(std::move(setupFolder)),
      container_(nullptr)
{
    setObjectName(QStringLiteral("fmSetup"));
    setWindowTitle(QStringLiteral("Setup Wizard"));
    setFixedSize(kClientWidth, kClientHeight);
    centreOnScreen();
    // Installed on the application, not the window, because keys go to whichever child has the
    // focus. Events can therefore arrive before FormCreate has made the container.
    qApp->installEventFilter(this);
}

// Uses the window's present size, so it has to run again after a resize. In a free area of 1920 x
// 1040 starting at 0, 0, a window of 575 x 406 goes to 672, 317.
void TfmSetup::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    move(available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
}

TfmSetup::~TfmSetup()
{
    qApp->removeEventFilter(this);
}

std::string TfmSetup::languageText(const char* key) const
{
    // The leading :: picks the free function; without it the name would find this member instead.
    return ::languageText(setupInfo_.get(), languageManager_.CurrentLanguage(), key);
}

void TfmSetup::FormCreate()
{
    container_ = new TfrmContainter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);
    // Connected before SetIniFile is called, since that call may emit OnFinish itself.
    connect(container_, &TfrmContainter::OnFinish, this, [this] { RunApplicationManager(); });
    connect(container_, &TfrmContainter::OnCancel, this, [this] { ConfirmQuit(); });
    connect(container_, &TfrmContainter::OnLanguageChange, this, [this] { LanguageChanged(); });

    // CV.INI only points to the two real files. Both must be named in it and exist in the setup
    // folder, or the start-up ends.
    const TMemIniFile pointer = TMemIniFile::LoadFromFile(setupFolder_ + "CV.INI");
    const std::string resourceFile = pointer.ReadString("Setup Info", "Res_file", "");
    appMgrIniName_ = pointer.ReadString("Setup Info", "ini_file", "");
    if (resourceFile.empty() || !fileExists(setupFolder_ + resourceFile) || appMgrIniName_.empty()
        || !fileExists(setupFolder_ + appMgrIniName_))
        throw SetupError(kMissingFiles);

    // The container and its pages keep the bare pointer to this object, so it is held in a member
    // and not replaced while they live.
    setupInfo_ = std::make_unique<TScrambeledMemIniFile>(setupFolder_ + resourceFile);
    // Read before either name is set, so both are taken as they stand.
    const std::string appName = setupInfo_->ReadString("General", "AppName", "");
    setupInfo_->SetAppName(appName);
    const std::string companyName = setupInfo_->ReadString("General", "CompanyName", "");
    setupInfo_->SetCompanyName(companyName);
    const std::string setupImage = setupInfo_->ReadString("General", "SetupImage", "");
    languageManager_.LoadLanguages(*setupInfo_);
    languageManager_.SetCurrentLanguage(LanguageNameToId(setupInfo_->ReadString("General", "Def_Lang", "Neutral")));

    const int style = setupInfo_->ReadInteger("General", "Style", 0);
    container_->SetStyle(style);
    // The style's low byte decides, as in SetStyle: 0x100 hides the title band just as 0 does. The
    // window then shrinks by the band's height and is centred again.
    if ((style & 0xFF) == 0) {
        setFixedSize(kClientWidth, kClientHeight - TfrmContainter::kTitleBandHeight);
        centreOnScreen();
    }

    // Without a page the wizard hands over at once; the application manager must be known first.
    const bool noPage = setupInfo_->ReadInteger("General", "Use1", 0) == 0
                        && setupInfo_->ReadInteger("General", "Use2", 0) == 0
                        && setupInfo_->ReadInteger("General", "Use3", 0) == 0;
    // The test above reads the same keys with the same default as SetIniFile, so both agree on
    // whether a page is left. The path must be filled in by now because the hand-off happens
    // inside the next call.
    if (noPage)
        findApplicationManagerOrFail();
    container_->SetIniFile(setupInfo_.get());
    if (handedOver_)
        return;
    // A failed hand-off leaves no page to stay on: it ends the setup as a start-up failure does.
    if (noPageFailure_)
        throw SetupError(*std::exchange(noPageFailure_, std::nullopt));

    container_->SetSourceFolder(setupFolder_);
    container_->SetCompanyName(companyName);
    container_->SetAppName(appName);
    // A picture that is not named or not there leaves the built-in one in place; one that exists
    // but cannot be decoded throws and ends the start-up.
    if (!setupImage.empty() && fileExists(setupFolder_ + setupImage))
        container_->Image1->setPixmap(QPixmap::fromImage(LoadSidePictureFile(setupFolder_ + setupImage)));
    container_->SetLanguage(languageManager_.CurrentLanguage());
    container_->SetLanguageManager(&languageManager_);
    setWindowTitle(QStringLiteral("Setup Wizard - ") + QString::fromStdString(appName));
    findApplicationManagerOrFail();
}

void TfmSetup::findApplicationManagerOrFail()
{
    // This call is what fills appMgrPath_, which RunApplicationManager later passes on.
    if (!FindApplicationManager(appMgrPath_))
        throw SetupError(languageText("0.NoActiveSync"));
}

void TfmSetup::ConfirmQuit()
{
    const MessageAnswer answer =
        userDialogs().message(languageText("0.ConfirmQuit"), "Confirm", MessageIcon::Question, MessageButtons::YesNo);
    if (answer == MessageAnswer::Yes)
        close();
}

void TfmSetup::LanguageChanged()
{
    // This runs from a signal, so the error is shown here instead of being thrown through Qt's
    // event handling.
    try {
        container_->SetLanguage(languageManager_.CurrentLanguage());
    } catch (const SetupError& error) {
        userDialogs().message(error.what(), "Error", MessageIcon::Error);
    }
}

void TfmSetup::RunApplicationManager()
{
    QtApplicationHooks hooks;
    try {
        ::RunApplicationManager(appMgrPath_, setupFolder_, appMgrIniName_, hooks);
    } catch (const SetupError& error) {
        // No pages means the call came from SetIniFile during start-up. The message is kept for
        // FormCreate to throw, so it is not shown twice.
        if (container_->Pages().empty()) {
            noPageFailure_ = error.what();
            return;
        }
        userDialogs().message(error.what(), "Error", MessageIcon::Error);
        return;
    }
    handedOver_ = true;
    close();
}

// Looks at keys before the focused widget gets them. The comparison with the focus widget also
// proves that `watched` is a widget, which the cast after it relies on.
bool TfmSetup::eventFilter(QObject* watched, QEvent* event)
{
    // Only the first delivery of a key counts: an ignored key travels on to the parents.
    if (keyPreview_ && event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()
        && static_cast<QWidget*>(watched)->window() == this)
        FormKeyDown(watched, static_cast<QKeyEvent*>(event)->key());
    // The base filter returns false, so the key still reaches the widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

void TfmSetup::FormKeyDown(QObject* receiver, int key)
{
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown)
        return;
    auto* license = container_ ? dynamic_cast<TfrmLicense*>(container_->CurrentPage()) : nullptr;
    if (!license)
        return;
    QTextEdit* text = license->RichEdit1;
    // Pressed in the text itself, the key pages on from where the reader is; the text acts once.
    if (receiver == text || receiver == text->viewport())
        return;
    // The event sent below passes through this same filter with the text now focused; the flag
    // keeps it from being previewed again.
    keyPreview_ = false;
    text->setFocus(Qt::OtherFocusReason);
    // textCursor returns a copy, so the move takes effect only through setTextCursor. Starting at
    // the top, Page Down brings the second screenful and Page Up has nowhere to go.
    QTextCursor start = text->textCursor();
    start.movePosition(QTextCursor::Start);
    text->setTextCursor(start);
    QKeyEvent routed(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers before it returns, which lets the event live on the stack and the preview
    // be switched back on right after.
    QApplication::sendEvent(text, &routed);
    keyPreview_ = true;
}
