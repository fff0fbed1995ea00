#pragma once

#include "setup/InstallerClasses.h"
#include "setup/Languages.h"
#include "setup/uScramble.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class TfrmContainter;

// The setup window: reads "CV.INI" and the resource file of its folder, builds the wizard, makes
// sure the application manager is there, and on Finish hands the installation to it.
class TfmSetup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 575;
    static constexpr int kClientHeight = 406;

    // `setupFolder`: where the setup's files lie, ending in "/".
    explicit TfmSetup(std::string setupFolder, QWidget* parent = nullptr);
    ~TfmSetup() override;

    // The start-up. Throws SetupError with the text to show when the setup cannot go on; the
    // program then ends after an error box. With no page to show the hand-off happens here and
    // the window is closed when this returns.
    void FormCreate();
    // Cancel: asks before it closes the window.
    void ConfirmQuit();
    // The welcome page's language choice changed.
    void LanguageChanged();
    // Finish: the application manager installs, then the window closes. A failure is shown and
    // the wizard stays on its page.
    void RunApplicationManager();

    TfrmContainter* Container() const { return container_; }
    TLanguageManager& LanguageManager() { return languageManager_; }
    const std::string& AppMgrPath() const { return appMgrPath_; }
    const std::string& AppMgrIniName() const { return appMgrIniName_; }
    bool handedOver() const { return handedOver_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormKeyDown(QObject* receiver, int key);
    void findApplicationManagerOrFail();
    // The window starts in the middle of the screen's free area.
    void centreOnScreen();
    std::string languageText(const char* key) const;

    std::string setupFolder_;
    TfrmContainter* container_;
    TLanguageManager languageManager_;
    std::unique_ptr<TScrambeledMemIniFile> setupInfo_;
    std::string appMgrIniName_;
    std::string appMgrPath_;
    bool keyPreview_ = true;
    bool handedOver_ = false;
    // Why the hand-off of a wizard without pages failed, for the start-up to end with.
    std::optional<std::string> noPageFailure_;
};
