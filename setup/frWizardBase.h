#pragma once

#include <QFrame>

#include <string>

class TLanguageManager;
class TScrambeledMemIniFile;

// A page of the wizard. The container hands every page the resource file, the setup folder, the
// languages and the names; a page fills its texts when a language is applied.
class TfrmWizardBase : public QFrame {
    Q_OBJECT
public:
    enum Kind { Welcome = 1, Agreement = 2, Finish = 3 };

    TfrmWizardBase(int pageKind, QWidget* parent);

    // Stores the language; each page then fills its own texts from it.
    virtual void SetLanguage(int languageId);

    int CurrentLanguage = 0;
    const TScrambeledMemIniFile* IniFile = nullptr;
    std::string SourceFolder;
    TLanguageManager* LanguageManager = nullptr;
    std::string AppName;
    std::string CompanyName;
    const int PageKind;

protected:
    // The current language's text of `key` ("1.String1"), placeholders replaced.
    QString text(const char* key) const;
    void resizeEvent(QResizeEvent* event) override;
    // Lays the page out for its size.
    virtual void FrameResize() {}
};
