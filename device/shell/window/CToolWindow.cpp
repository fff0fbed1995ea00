#include "device/shell/window/CToolWindow.h"

#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "device/shell/window/SoftInputPanelRule.h"

#include <QAction>
#include <QEvent>
#include <QHideEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

CToolWindow::CToolWindow(int templateId, QWidget* parent)
    : QDialog(parent), commandBar_(new QToolBar(this)), body_(new QVBoxLayout)
{
    setProperty("templateId", templateId);
    setWindowTitle(QStringLiteral("Dialog"));
    setModal(true);

    addCommand(CommandId::Ok, QStringLiteral("OK"));
    connect(commandAction(CommandId::Ok), &QAction::triggered, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(commandBar_);
    body_->setContentsMargins(4, 2, 4, 4);
    layout->addLayout(body_, 1);
}

CToolWindow::~CToolWindow()
{
    if (inModalRun_)
        endModalRun();
}

QAction* CToolWindow::addCommand(int commandId, const QString& text)
{
    QAction* action = commandBar_->addAction(text);
    action->setProperty("commandId", commandId);
    return action;
}

QAction* CToolWindow::commandAction(int commandId) const
{
    for (QAction* action : commandBar_->actions()) {
        if (action->property("commandId").toInt() == commandId)
            return action;
    }
    return nullptr;
}

void CToolWindow::loadListToolbar()
{
    commandBar_->setProperty("toolbarId", kListToolbarId);
    addCommand(CommandId::Load, QStringLiteral("Load"));
    addCommand(CommandId::Save, QStringLiteral("Save"));
}

QMenu* CToolWindow::fileMenu()
{
    if (fileMenu_ == nullptr) {
        fileMenu_ = new QMenu(QStringLiteral("File"), this);
        QAction* menu = fileMenu_->menuAction();
        menu->setProperty("commandId", CommandId::FileMenu);
        commandBar_->addAction(menu);
        if (auto* button = qobject_cast<QToolButton*>(commandBar_->widgetForAction(menu)))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    return fileMenu_;
}

QPushButton* CToolWindow::makeButton(int controlId, const QString& text, bool isDefault)
{
    auto* button = new QPushButton(text, this);
    button->setProperty("controlId", controlId);
    fitButtonToText(button);
    button->setDefault(isDefault);
    button->setAutoDefault(true);
    return button;
}

void CToolWindow::fitButtonToText(QPushButton* button)
{
    // The style asks 80 pixels of every push button; on the handheld's 240 a row of three such
    // buttons does not fit. A button keeps that width where there is room and narrows to its
    // text where there is not.
    const QStyle* style = button->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2 * (margin + frame) + 2);
    button->setSizePolicy(QSizePolicy::Preferred, button->sizePolicy().verticalPolicy());
}

QLineEdit* CToolWindow::makeEdit(int controlId, const QString& text, EditKind kind)
{
    auto* edit = new QLineEdit(text, this);
    edit->setProperty("controlId", controlId);
    if (kind == EditKind::DigitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    followSoftInputPanelRule(edit);
    return edit;
}

void CToolWindow::followSoftInputPanelRule(QLineEdit* edit)
{
    editFields_.push_back(edit);
    edit->installEventFilter(this);
}

bool CToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (QLineEdit* edit : editFields_) {
            if (edit != watched)
                continue;
            if (event->type() == QEvent::FocusIn)
                SoftInputPanelRule::editGainedFocus(platform::softInputPanel());
            else
                SoftInputPanelRule::editLostFocus(platform::softInputPanel());
        }
    }
    return QDialog::eventFilter(watched, event);
}

platform::StepChannel::Dispatch CToolWindow::uiDispatch()
{
    // Workers are joined before a window goes, so `this` outlives every caller; a call still
    // queued when the window is destroyed is dropped with the window's posted events.
    return [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
}

void CToolWindow::done(int result)
{
    stopWork();
    QDialog::done(result);
}

void CToolWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system shows a restored window again; that is the same run going on.
    if (inModalRun_)
        return;
    inModalRun_ = true;
    // The tool covers the main window, as a full-screen dialog does on the handheld.
    if (QWidget* owner = parentWidget())
        setGeometry(owner->window()->geometry());
    SoftInputPanelRule::editLostFocus(platform::softInputPanel());
    if (layout())
        layout()->activate();
    // Column widths follow the list's first real size only: a width the user sets stays.
    // Lists on pages of the window count, lists of embedded windows have their own runs.
    for (CReportList* list : findChildren<CReportList*>()) {
        if (list->window() == this)
            list->applyColumnWidths();
    }
    beginModalRun();
    emit modalRunBegun();
}

void CToolWindow::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Minimising hides the window spontaneously and leaves the run going; any other hide ends
    // the modal run.
    if (inModalRun_ && !event->spontaneous())
        endModalRun();
}

// As a dialog window ends on the handheld at the close of every modal run.
void CToolWindow::endModalRun()
{
    inModalRun_ = false;
    if (!editFields_.empty())
        SoftInputPanelRule::toolWindowDestroyed(platform::softInputPanel());
    emit modalRunEnded();
}
