#pragma once

#include "device/info/MibBrowseJob.h"
#include "device/shell/window/CToolWindow.h"
#include "device/shell/window/ToolHandOff.h"

#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <utility>
#include <vector>

class CReportList;
class QLineEdit;
class QPushButton;

// The MIB browser (template 138): reads MIB-II objects of an SNMP agent, one row per object,
// named through the MIB-II name table. Opened from the menu it starts at "192.168.1.1"; the
// host port scan window keeps one (through the tool hand-off), gives it its host as the preset
// host and runs it again on every use, each run beginning with the defaults.
class CMibBrowserView : public CToolWindow, public HandedOffTool {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 138;
    static constexpr int kBrowseId = 1049;
    static constexpr int kStopId = 1051;
    static constexpr int kHostId = 1046;
    static constexpr int kCommunityId = 1047;
    static constexpr int kObjectIdId = 1048;
    static constexpr int kListId = 1050;
    // "Remember": the community is kept for the next start only when this is ticked.
    static constexpr int kRememberId = 1079;
    // Opens the SNMP settings (CMibSettingsDlg): version 1, 2c or 3, and the version 3 user.
    static constexpr int kSettingsId = 1401;

    explicit CMibBrowserView(QWidget* parent = nullptr);
    ~CMibBrowserView() override;

    // The host shown instead of the default when the window opens next; empty for the default.
    void setPresetHost(const QString& host) { presetHost_ = host; }
    QString presetHost() const { return presetHost_; }
    // Handed off from the host port scan: its host, no port.
    void presetFor(const QString& host, const QString& /*port*/) override { setPresetHost(host); }
    void open() override { exec(); }

    // Where the agent listens. The program always asks port 161; tests serve a fake agent on
    // a port of their own.
    void setAgentPortForTests(std::uint16_t port) { agentPort_ = port; }
    // How long each request waits and how often it goes again; tests shorten the waits.
    void setRetryScheduleForTests(const snmp::RetrySchedule& schedule) { retry_ = schedule; }

    // The SNMP settings of the window's life: version 1 until the user picks another.
    const snmp::Settings& settings() const { return settings_; }
    void setSettings(const snmp::Settings& settings);

    CReportList* resultList() const { return list_; }
    const WorkerRun& run() const { return run_; }
    // The current run's job record; nullptr when there is none.
    const MibBrowseJob* job() const { return static_cast<const MibBrowseJob*>(run_.control()); }

protected:
    void beginModalRun() override;
    void stopWork() override;

private:
    void onBrowse();
    void onStop();
    void onSettings();
    void showVersion();
    int onEngineMessage(int message, const MibBrowseJob& job);
    void insertPendingRows();

    QPushButton* browse_;
    QPushButton* stop_;
    QPushButton* settingsButton_;
    QLineEdit* host_;
    QLineEdit* community_;
    QLineEdit* objectId_;
    CReportList* list_;
    QString presetHost_;
    std::uint16_t agentPort_ = kSnmpAgentPort;
    snmp::RetrySchedule retry_;
    snmp::Settings settings_;
    // Rows the engine handed over that are not in the list yet, with their list index. A walk
    // hands over thousands of rows within a second; the list takes them in batches, because it
    // lays itself out anew after every insertion and one at a time would cost more than the walk.
    std::vector<std::pair<int, QStringList>> pendingRows_;
    QTimer rowBatch_;
    WorkerRun run_;
};
