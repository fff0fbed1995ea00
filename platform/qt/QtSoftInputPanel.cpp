#include "platform/system/SoftInputPanel.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace platform {
namespace {

// Qt's input method stands in for the panel: where no on-screen keyboard exists, showing it
// changes nothing, which is what a platform without a panel should do.
class QtSoftInputPanel final : public SoftInputPanel {
public:
    unsigned flags() const override
    {
        QInputMethod* method = QGuiApplication::inputMethod();
        return method && method->isVisible() ? kDockedShown : kDockedHidden;
    }

    void setFlags(unsigned flags) override
    {
        QInputMethod* method = QGuiApplication::inputMethod();
        if (!method)
            return;
        if (flags == kDockedShown)
            method->show();
        else if (flags == kDockedHidden)
            method->hide();
    }
};

SoftInputPanel* installed = nullptr;

} // namespace

SoftInputPanel& softInputPanel()
{
    static QtSoftInputPanel qtPanel;
    return installed ? *installed : qtPanel;
}

void setSoftInputPanel(SoftInputPanel* panel)
{
    installed = panel;
}

} // namespace platform
