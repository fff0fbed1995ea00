#pragma once

#include "setup/WizardButtons.h"

#include <QFrame>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class TLanguageManager;
class TScrambeledMemIniFile;
class TfrmLicense;
class TfrmWizardBase;

// The wizard (design size 547 x 356): a title band, the side picture, the page area and the
// buttons Back, Next, Finish and Cancel. Which pages take part, and every text, comes from the
// resource file. Finish and Cancel are only announced; the setup window acts on them.
class TfrmContainter : public QFrame {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 75;
    static constexpr int kButtonHeight = 25;
    static constexpr int kTitleBandHeight = 49;

    explicit TfrmContainter(QWidget* parent);
    ~TfrmContainter() override;

    void SetStyle(int style);
    // Drops the pages the resource file switches off and shows the first one left; with none
    // left it announces Finish at once.
    void SetIniFile(const TScrambeledMemIniFile* iniFile);
    void SetSourceFolder(const std::string& folder);
    void SetCompanyName(const std::string& name);
    void SetAppName(const std::string& name);
    // Throws SetupError when the agreement text cannot be read.
    void SetLanguage(int languageId);
    void SetLanguageManager(TLanguageManager* manager);

    TfrmWizardBase* CurrentPage() const;
    const std::vector<TfrmWizardBase*>& Pages() const { return pages_; }
    int PageIndex() const { return pageIndex_; }
    int Style() const { return style_; }

    QLabel* lTopString;
    QLabel* lbAppName1;
    QFrame* TopPanel;
    QFrame* Bevel;
    QPushButton* btBack;
    QPushButton* btNext;
    QPushButton* btFinish;
    QPushButton* btCancel;
    QLabel* Image1;
    QFrame* pContainer;

signals:
    void OnFinish(QObject* sender);
    void OnCancel(QObject* sender);
    // The welcome page's language choice changed.
    void OnLanguageChange(QObject* sender);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreatePages();
    void AddPage(TfrmWizardBase* page);
    void ShowPage(int index);
    void UpdateButtons();
    bool CanGoNext() const;
    void showTitle();
    void btBackClick();
    void btNextClick();
    void onAcceptanceChanged();

    int style_ = 0;
    std::vector<TfrmWizardBase*> pages_;
    int pageIndex_ = 0;
    int currentLanguage_ = 0;
    const TScrambeledMemIniFile* iniFile_ = nullptr;
    std::string sourceFolder_;
    TLanguageManager* languageManager_ = nullptr;
    std::string companyName_;
    std::string appName_;
    QFrame* panel4_;
};
