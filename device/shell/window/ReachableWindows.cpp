#include "device/shell/window/ReachableWindows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A label's text as a name: without its mnemonic marks and the colon that ends a prompt.
QString nameFromLabel(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

// A label that tells what a control is for: it has words (not a "." or "-" between fields) and
// is not itself a control that a tool writes into.
bool isPrompt(const QLabel* label)
{
    if (!label || label->property("controlId").isValid() || label->textFormat() == Qt::RichText)
        return false;
    const QString text = label->text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

bool isSameKind(const QWidget* widget, const QWidget* control)
{
    return widget && widget->metaObject() == control->metaObject();
}

// Not yet the label of another control: fields that share a prompt take the first one as buddy.
bool isFree(const QLabel* label, const QWidget* control)
{
    const QWidget* buddy = label->buddy();
    return !buddy || buddy == control || (isSameKind(buddy, control) && buddy->parentWidget() == control->parentWidget());
}

bool isRow(const QLayout* layout)
{
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    return box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft);
}

// The layout directly holding `inner` among `layout` and the layouts under it, and where.
QLayout* holderOf(QLayout* layout, const QLayout* inner, int& at)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayout* child = layout->itemAt(i)->layout();
        if (!child)
            continue;
        if (child == inner) {
            at = i;
            return layout;
        }
        if (QLayout* found = holderOf(child, inner, at))
            return found;
    }
    return nullptr;
}

// The prompt laid out for `control`, and which of the fields sharing it the control is:
// - in a grid, the label above it in its column, else the one left of it in its row;
// - in a row or column, the label before it, passing over fields of its own kind that share the
//   label (an address's octets) and the marks between them; where the control's row begins
//   with such fields, the label just before that row.
struct Prompt {
    QLabel* label = nullptr;
    int part = 1;
    int parts = 1;
};

// The fields of the control's kind in a row from `from` on, with the marks between them.
int fieldsOfKind(QLayout* layout, int from, const QWidget* control)
{
    if (!isRow(layout))
        return 1;
    int fields = 0;
    for (int j = from; j < layout->count(); ++j) {
        QWidget* next = layout->itemAt(j)->widget();
        if (isSameKind(next, control))
            ++fields;
        else if (!qobject_cast<QLabel*>(next) || isPrompt(qobject_cast<QLabel*>(next)))
            break;
    }
    return std::max(fields, 1);
}

Prompt promptLaidOutFor(QWidget& window, QWidget* control)
{
    if (!window.layout())
        return {};
    QLayout* holder = nullptr;
    int at = -1;
    for (QLayout* layout : window.findChildren<QLayout*>()) {
        if (const int index = layout->indexOf(control); index >= 0 && layout->itemAt(index)->widget() == control) {
            holder = layout;
            at = index;
            break;
        }
    }
    if (!holder)
        return {};
    if (auto* grid = qobject_cast<QGridLayout*>(holder)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        for (QLayoutItem* near : {row > 0 ? grid->itemAtPosition(row - 1, column) : nullptr,
                                  column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr}) {
            auto* label = near ? qobject_cast<QLabel*>(near->widget()) : nullptr;
            if (isPrompt(label) && isFree(label, control))
                return {label};
        }
        return {};
    }
    int before = 0; // fields of the control's kind before it in its row
    for (int i = at - 1; i >= 0; --i) {
        QWidget* widget = holder->itemAt(i)->widget();
        auto* label = qobject_cast<QLabel*>(widget);
        if (isPrompt(label)) {
            if (!isFree(label, control))
                return {};
            return {label, before + 1, fieldsOfKind(holder, i + 1, control)};
        }
        // Only a row holds fields that share a prompt, with marks between them.
        if (!isRow(holder))
            return {};
        if (label)
            continue;
        if (!isSameKind(widget, control))
            return {};
        ++before;
    }
    // The row begins with the control's kind: its prompt may stand just before the row.
    if (!isRow(holder))
        return {};
    int rowAt = -1;
    QLayout* outer = holderOf(window.layout(), holder, rowAt);
    if (!outer || rowAt <= 0)
        return {};
    auto* label = qobject_cast<QLabel*>(outer->itemAt(rowAt - 1)->widget());
    if (!isPrompt(label) || !isFree(label, control))
        return {};
    return {label, before + 1, fieldsOfKind(holder, 0, control)};
}

QLabel* buddyLabelOf(QWidget& window, QWidget* control)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() == control)
            return label;
    }
    return nullptr;
}

QString headersOf(const QAbstractItemView* view)
{
    const auto* tree = qobject_cast<const QTreeView*>(view);
    if (!tree || !tree->model())
        return {};
    QStringList headers;
    for (int column = 0; column < tree->model()->columnCount(); ++column)
        headers << tree->model()->headerData(column, Qt::Horizontal).toString();
    return headers.join(QStringLiteral(", "));
}

// What a control without a label shows of itself, as its name and its description.
std::pair<QString, QString> ownWords(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const QString text = nameFromLabel(button->text());
        if (!text.isEmpty())
            return {text, text};
        if (!button->toolTip().isEmpty())
            return {button->toolTip(), button->toolTip()};
    }
    if (auto* pages = qobject_cast<QTabWidget*>(control)) {
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i)
            tabs << nameFromLabel(pages->tabText(i));
        return {QStringLiteral("Pages"), QStringLiteral("Pages: ") + tabs.join(QStringLiteral(", "))};
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        const QString headers = headersOf(view);
        if (!headers.isEmpty())
            return {QStringLiteral("Results"), QStringLiteral("List of ") + headers};
        return {QStringLiteral("Results"), QStringLiteral("List")};
    }
    if (qobject_cast<QProgressBar*>(control))
        return {QStringLiteral("Progress"), QStringLiteral("Progress of the run")};
    if (qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control))
        return {QStringLiteral("Text"), QStringLiteral("Text")};
    // A label with an id shows what a run or a session reports.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        const QString text = nameFromLabel(label->text());
        return {text.isEmpty() ? QStringLiteral("Status") : text, QStringLiteral("Status line")};
    }
    if (qobject_cast<QComboBox*>(control))
        return {QStringLiteral("Choice"), QStringLiteral("Choice")};
    if (qobject_cast<QLineEdit*>(control))
        return {QStringLiteral("Entry"), QStringLiteral("Entry")};
    const QString kind = QString::fromLatin1(control->metaObject()->className());
    return {kind, kind};
}

void nameControls(QWidget& window, const UnlabelledControlName& unlabelledName)
{
    const int templateId = window.property("templateId").toInt();
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->window() != &window || !control->property("controlId").isValid())
            continue;
        const int controlId = control->property("controlId").toInt();
        // What a tool reports in a label of its own is reached with Tab and read like a field.
        if (auto* report = qobject_cast<QLabel*>(control)) {
            report->setTextInteractionFlags(report->textInteractionFlags() | Qt::TextSelectableByKeyboard);
            report->setFocusPolicy(Qt::StrongFocus);
        }
        auto [name, description] = ownWords(control);
        Prompt prompt{buddyLabelOf(window, control)};
        if (!prompt.label)
            prompt = promptLaidOutFor(window, control);
        const auto* button = qobject_cast<QAbstractButton*>(control);
        const bool hasOwnText = button && !button->text().isEmpty();
        if (prompt.label) {
            const QString promptText = prompt.label->text().remove(QLatin1Char('&')).trimmed();
            if (hasOwnText) {
                // A choice among buttons: named by itself, its group's prompt says what for.
                description = promptText + QLatin1Char(' ') + name;
            } else {
                prompt.label->setBuddy(control);
                name = nameFromLabel(promptText);
                description = promptText;
                if (prompt.parts > 1) {
                    const QString part = QStringLiteral(", part %1 of %2").arg(prompt.part).arg(prompt.parts);
                    name += part;
                    description += part;
                }
            }
        } else if (!hasOwnText && unlabelledName) {
            if (const QString given = unlabelledName(templateId, controlId); !given.isEmpty()) {
                name = given;
                description = given;
            }
        }
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(name);
        if (control->accessibleDescription().isEmpty())
            control->setAccessibleDescription(description);
    }
}

// The widgets of `layout` that take the focus from Tab, in the order they are laid out.
void collectInLayoutOrder(QLayout* layout, std::vector<QWidget*>& order);

void collectWidget(QWidget* widget, std::vector<QWidget*>& order)
{
    if (!widget || widget->isWindow())
        return;
    if (auto* pages = qobject_cast<QTabWidget*>(widget)) {
        order.push_back(pages);
        for (int i = 0; i < pages->count(); ++i)
            collectWidget(pages->widget(i), order);
        return;
    }
    if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
        for (int i = 0; i < splitter->count(); ++i)
            collectWidget(splitter->widget(i), order);
        return;
    }
    if (auto* bar = qobject_cast<QToolBar*>(widget)) {
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            if (auto* tool = qobject_cast<QToolButton*>(button)) {
                tool->setFocusPolicy(Qt::TabFocus);
                order.push_back(tool);
            } else if (button) {
                collectWidget(button, order);
            }
        }
        return;
    }
    if (widget->focusPolicy() & Qt::TabFocus) {
        order.push_back(widget);
        return;
    }
    if (widget->layout())
        collectInLayoutOrder(widget->layout(), order);
}

void collectInLayoutOrder(QLayout* layout, std::vector<QWidget*>& order)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            collectWidget(item->widget(), order);
        else if (item->layout())
            collectInLayoutOrder(item->layout(), order);
    }
}

void orderTabs(QWidget& window)
{
    if (!window.layout())
        return;
    std::vector<QWidget*> order;
    collectInLayoutOrder(window.layout(), order);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // A window opens in its first field, not on the command bar above it.
    if (!window.focusWidget()) {
        for (QWidget* widget : order) {
            if (!qobject_cast<QToolBar*>(widget->parentWidget()) && widget->isEnabled()) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

class ReachOnShow : public QObject {
public:
    ReachOnShow(QObject* parent, UnlabelledControlName unlabelledName)
        : QObject(parent), unlabelledName_(std::move(unlabelledName))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            // The program's own windows, which carry their template number; the toolkit's
            // message boxes and file dialogs are reachable already and keep their own focus (a
            // question's default answer).
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->property("templateId").isValid())
                makeReachable(*widget, unlabelledName_);
        }
        return false;
    }

private:
    UnlabelledControlName unlabelledName_;
};

} // namespace

void makeReachable(QWidget& window, const UnlabelledControlName& unlabelledName)
{
    nameControls(window, unlabelledName);
    orderTabs(window);
}

void makeEveryWindowReachable(QApplication& application, UnlabelledControlName unlabelledName)
{
    application.installEventFilter(new ReachOnShow(&application, std::move(unlabelledName)));
}
