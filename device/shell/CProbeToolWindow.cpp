#include "device/shell/CProbeToolWindow.h"

CProbeToolWindow::CProbeToolWindow(int templateId, QWidget* parent)
    : CToolWindow(templateId, parent), run_(uiDispatch(), [this](int index) { return onProbeStep(index); })
{
}

CProbeToolWindow::~CProbeToolWindow()
{
    run_.stop();
}

void CProbeToolWindow::stopWork()
{
    run_.stop();
}

void CProbeToolWindow::requestPortScan(const QString& host)
{
    // The host port scan window that takes this host comes with a later tool.
    lastPortScanHost_ = host;
    emit portScanRequested(host);
}
