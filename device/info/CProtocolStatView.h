#pragma once

#include "device/info/ProtocolStatRows.h"
#include "device/shell/window/CToolWindow.h"

class CReportList;
class QRadioButton;

// Protocol Statistic (template 142): the IP, TCP, UDP or ICMP counters of this network namespace,
// one counter per row, read afresh on every press of a protocol's radio button.
class CProtocolStatView : public CToolWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 142;
    static constexpr int kIpId = 1014;
    static constexpr int kTcpId = 1034;
    static constexpr int kUdpId = 1035;
    static constexpr int kIcmpId = 1063;
    static constexpr int kListId = 1060;

    explicit CProtocolStatView(QWidget* parent = nullptr);

    CReportList* resultList() const { return list_; }
    ShownProtocol shownProtocol() const { return shown_; }

private:
    QRadioButton* makeRadio(int controlId, const QString& text, ShownProtocol protocol);
    void showProtocol(ShownProtocol protocol);

    ProtocolStatRecords records_;
    ShownProtocol shown_ = ShownProtocol::None;
    CReportList* list_;
};
