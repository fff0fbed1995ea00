#pragma once

#include <memory>

class CMainFrame;

// The application object: starts the socket layer and shows the main window.
class CSondelApp {
public:
    CSondelApp();
    ~CSondelApp();

    // Start-up; false when the program must end (the user has been told why).
    bool InitInstance();
    CMainFrame* mainFrame() const { return mainFrame_.get(); }

    static constexpr const char* kSettingsKey = "Local AppWizard-Generated Applications";
    static constexpr const char* kSocketFailure = "Fehler beim Initialisieren der Windows-Sockets.";

private:
    std::unique_ptr<CMainFrame> mainFrame_;
};
