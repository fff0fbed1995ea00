/*
 * Shows the counters of one protocol at a time in a two-column list. Each radio button carries its
 * protocol into showProtocol(), which reads the rows and rebuilds the list from nothing, so no row
 * of the previous protocol remains.
 */
#include "device/info/CProtocolStatView.h"

#include "device/results/ResultListCommands.h"
#include "device/shell/window/CReportList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>

CProtocolStatView::CProtocolStatView(QWidget* parent)
    : CToolWindow(kTemplateId, parent), list_(new CReportList(kListId, this))
{
    setWindowTitle(QStringLiteral("Protocol Statistic"));
    loadListToolbar();

    // The label has a line of its own: with the four choices beside it the row is wider than
    // the handheld's screen.
    body()->addWidget(new QLabel(QStringLiteral("Protocol:"), this));
    auto* protocols = new QHBoxLayout;
    protocols->addWidget(makeRadio(kIpId, QStringLiteral("IP"), ShownProtocol::Ip));
    protocols->addWidget(makeRadio(kTcpId, QStringLiteral("TCP"), ShownProtocol::Tcp));
    protocols->addWidget(makeRadio(kUdpId, QStringLiteral("UDP"), ShownProtocol::Udp));
    protocols->addWidget(makeRadio(kIcmpId, QStringLiteral("ICMP"), ShownProtocol::Icmp));
    body()->addLayout(protocols);
    body()->addWidget(list_, 1);

    // Integer division keeps the columns within the width: 230 gives a quarter of 57, so 171 and
    // 57, with 2 left over.
    list_->addColumns({"Description", "Value"}, [](int clientWidth) {
        const int quarter = clientWidth / 4;
        return std::vector<int>{3 * quarter, quarter};
    });
    connectResultListCommands(*this, *list_, ResultFileKind::ProtocolStatistic);
}

QRadioButton* CProtocolStatView::makeRadio(int controlId, const QString& text, ShownProtocol protocol)
{
    // Auto-exclusive buttons start with none checked, as the template's do.
    auto* radio = new QRadioButton(text, this);
    radio->setProperty("controlId", controlId);
    // The clicked signal also comes when the button is already checked, so pressing it again
    // refreshes the counters; toggled would stay silent then.
    connect(radio, &QRadioButton::clicked, this, [this, protocol] { showProtocol(protocol); });
    return radio;
}

void CProtocolStatView::showProtocol(ShownProtocol protocol)
{
    shown_ = protocol;
    const auto rows = readProtocolRows(protocol, records_);
    list_->deleteAllRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = list_->insertRow(static_cast<int>(i), {QString::fromLatin1(rows[i].description)});
        // Uses the index insertRow() returned, so the value lands beside its own description.
        list_->setCell(row, 1, QString::fromLatin1(rows[i].value));
    }
}
