/*
 * Carries the values of a window's controls to and from the settings store, as text under the
 * window's group. The first restore or reset records what the controls show as their defaults, and
 * showing kept values, deciding what to write and going back all build on that record. A field
 * whose control is missing or yields no value at that moment stays out of the record, so restoring
 * and keeping pass it over. The record holds plain widget pointers, so the controls must live as
 * long as it is used.
 */
#include "device/shell/window/FieldMemory.h"

#include "platform/system/SettingsStore.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// No value means there is nothing to keep, as for a plain push button or a label; an empty text is
// a value like any other.
std::optional<std::string> valueOf(const QWidget& widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        // A field that hides what is typed holds a secret, which is never kept.
        if (edit->echoMode() != QLineEdit::Normal)
            return std::nullopt;
        return edit->text().toStdString();
    }
    if (const auto* box = qobject_cast<const QComboBox*>(&widget))
        return box->currentText().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button && button->isCheckable())
        return button->isChecked() ? "1" : "0";
    return std::nullopt;
}

void show(QWidget& widget, const std::string& value)
{
    const QString text = QString::fromStdString(value);
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        if (edit->echoMode() == QLineEdit::Normal)
            edit->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(&widget)) {
        // An entry's own text selects it; any other text is typed text that selects none.
        const int entry = box->findText(text, Qt::MatchExactly);
        // With no matching entry the index is -1, which clears an editable box's text, so the
        // typed text has to be set afterwards.
        box->setCurrentIndex(entry);
        if (entry < 0 && box->isEditable())
            box->setEditText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget); button && button->isCheckable()) {
        // Anything but "1" counts as unticked.
        const bool checked = value == "1";
        if (button->isChecked() == checked)
            return;
        // Clicked as the user would, so that what the window does on a click (a transfer type, the
        // anonymous logon's texts) follows; a radio button is only ever clicked on.
        if (checked || !button->autoExclusive())
            button->click();
    }
}

} // namespace

// The id must not be 0: a child without the property also reads as 0 and would match.
QWidget* controlOf(QWidget& window, int controlId)
{
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->window() == &window && child->property("controlId").toInt() == controlId)
            return child;
    }
    return nullptr;
}

FieldMemory::FieldMemory(QWidget& window, std::string group, std::vector<RememberedField> fields)
    : window_(window), group_(std::move(group)), fields_(std::move(fields))
{
}

std::string FieldMemory::key(const RememberedField& field) const
{
    return group_ + "/" + field.key;
}

bool FieldMemory::governedByEnvironment(const RememberedField& field) const
{
    if (field.environment == nullptr)
        return false;
    const char* value = std::getenv(field.environment);
    return value != nullptr && *value != '\0';
}

// Has to run before anything is shown in the controls, or kept values would be recorded as
// defaults; later calls change nothing.
void FieldMemory::takeDefaults()
{
    if (std::exchange(defaultsTaken_, true))
        return;
    for (const RememberedField& field : fields_) {
        QWidget* widget = controlOf(window_, field.controlId);
        if (widget == nullptr)
            continue;
        if (const std::optional<std::string> value = valueOf(*widget))
            controls_.push_back({field, widget, *value});
    }
}

void FieldMemory::restore()
{
    takeDefaults();
    // Fields are shown in the order they were listed. A click may rewrite other controls, so a
    // text listed after its button ends with its own kept value.
    for (const Control& control : controls_) {
        if (governedByEnvironment(control.field))
            continue;
        const std::optional<std::string> kept = platform::settingsStore().value(key(control.field));
        show(*control.widget, kept.value_or(control.defaultValue));
    }
}

void FieldMemory::keep()
{
    if (!defaultsTaken_)
        return; // never shown: nothing the user could have changed
    std::vector<platform::SettingsStore::Change> changes;
    const platform::SettingsStore& store = platform::settingsStore();
    for (const Control& control : controls_) {
        if (governedByEnvironment(control.field))
            continue;
        const std::string settingKey = key(control.field);
        const std::optional<std::string> value = valueOf(*control.widget);
        if (!value)
            continue;
        if (control.field.keptWhenChecked != 0) {
            const auto* tick = qobject_cast<QAbstractButton*>(controlOf(window_, control.field.keptWhenChecked));
            if (tick == nullptr || !tick->isChecked()) {
                // A change without a value removes the setting.
                changes.emplace_back(settingKey, std::nullopt);
                continue;
            }
        }
        const std::optional<std::string> kept = store.value(settingKey);
        // With default "4" and nothing kept, "4" writes nothing and "8" is written. With "8" kept,
        // going back to "4" is written too, since the comparison is then with the kept value.
        if (kept ? *kept != *value : *value != control.defaultValue)
            changes.emplace_back(settingKey, *value);
    }
    platform::settingsStore().change(changes);
}

void FieldMemory::reset()
{
    std::vector<platform::SettingsStore::Change> changes;
    // Goes by the group's stored keys, so settings that no listed field names are removed as well.
    for (const std::string& settingKey : platform::settingsStore().keysIn(group_)) {
        if (settingKey.ends_with("/recentHosts"))
            continue;
        changes.emplace_back(settingKey, std::nullopt);
    }
    platform::settingsStore().change(changes);
    takeDefaults();
    for (const Control& control : controls_)
        show(*control.widget, control.defaultValue);
}

std::vector<std::pair<std::string, std::string>> FieldMemory::currentValues() const
{
    std::vector<std::pair<std::string, std::string>> values;
    // Walks the listed fields rather than the recorded controls, so it also works before any
    // defaults are taken, and includes values an environment variable governs.
    for (const RememberedField& field : fields_) {
        if (field.keptWhenChecked != 0)
            continue;
        if (QWidget* widget = controlOf(window_, field.controlId)) {
            if (const std::optional<std::string> value = valueOf(*widget))
                values.emplace_back(field.key, *value);
        }
    }
    return values;
}
