#pragma once

#include "device/info/MibBrowseRun.h"
#include "device/shell/CToolWindow.h"

#include <cstdint>

class CReportList;
class QLineEdit;
class QPushButton;

// The MIB browser (template 138): reads MIB-II objects of an SNMP agent, one row per object,
// named through the MIB-II name table. Opened from the menu it starts at "192.168.1.1"; the
// host port scan window owns one, gives it its host as the preset host and runs it again on
// every use, each time with the defaults.
class CMibBrowserView : public CToolWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 138;
    static constexpr int kBrowseId = 1049;
    static constexpr int kStopId = 1051;
    static constexpr int kHostId = 1046;
    static constexpr int kCommunityId = 1047;
    static constexpr int kObjectIdId = 1048;
    static constexpr int kListId = 1050;

    explicit CMibBrowserView(QWidget* parent = nullptr);
    ~CMibBrowserView() override;

    // The host shown instead of the default when the window opens next; empty for the default.
    void setPresetHost(const QString& host) { presetHost_ = host; }
    QString presetHost() const { return presetHost_; }

    // Where the agent listens. The program always asks port 161; tests serve a fake agent on
    // a port of their own.
    void setAgentPortForTests(std::uint16_t port) { agentPort_ = port; }

    CReportList* resultList() const { return list_; }
    const MibBrowseRun& run() const { return run_; }

protected:
    void showEvent(QShowEvent* event) override;
    void stopWork() override;

private:
    void initialise();
    void onBrowse();
    int onEngineMessage(int message, const MibBrowseJob& job);

    QPushButton* browse_;
    QPushButton* stop_;
    QLineEdit* host_;
    QLineEdit* community_;
    QLineEdit* objectId_;
    CReportList* list_;
    QString presetHost_;
    std::uint16_t agentPort_ = kSnmpAgentPort;
    MibBrowseRun run_;
};
