#pragma once

#include "device/scan/CPortScanWindow.h"

#include <array>

class QLineEdit;

// The network port scan (template 135, "TCP PortScan"): every open TCP port of one host given by
// name, or of every address of a block given by a start and an end address, all ports of one
// address before the next.
class CNetPortScanView : public CPortScanWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 135;
    static constexpr int kStartAddressId = 1025;
    static constexpr int kEndAddressId = 1026;
    static constexpr int kPortListId = 1021;
    static constexpr int kFirstPortId = 1022;
    static constexpr int kLastPortId = 1023;
    static constexpr int kStopId = 1019;
    static constexpr int kStartId = 1020;
    static constexpr int kProgressId = 1032;
    static constexpr int kListId = 1024;

    explicit CNetPortScanView(QWidget* parent = nullptr);

protected:
    std::optional<PreparedRun> prepareRun() override;

private:
    QLineEdit* startAddress_;
    QLineEdit* endAddress_;
    // The end address of the last run; an end text that is no address keeps it.
    std::array<int, 4> endOctets_{};
};
