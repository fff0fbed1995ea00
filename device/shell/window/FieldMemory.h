#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

// One control whose last value a tool keeps from one start to the next.
struct RememberedField {
    int controlId;
    // The name of its setting in the tool's group ("host" is kept as "Ping/host").
    const char* key;
    // An environment variable that, when set and not empty, decides the control's value instead:
    // the setting is then neither read nor written.
    const char* environment = nullptr;
    // A check box whose tick alone lets the value be kept (a community only with "Remember");
    // without the tick a kept value is forgotten. 0: always kept.
    int keptWhenChecked = 0;
};

// The remembered controls of one window: an edit's text, a combo box's text, a check box's or
// radio button's tick. The window's own defaults are taken the first time it shows them, so that
// going back to the defaults gives the template's values whatever the tool sets them from.
class FieldMemory {
public:
    FieldMemory(QWidget& window, std::string group, std::vector<RememberedField> fields);

    // Each control shows its kept value, or its default where nothing is kept.
    void restore();
    // Keeps each control's value where it differs from what is kept (or, with nothing kept, from
    // its default), so that merely opening and closing a window writes nothing.
    void keep();
    // Forgets the kept values of the group and shows the defaults. Recent hosts stay: they are
    // forgotten one by one in the host field's list.
    void reset();

    // What the controls show now, by setting name: the settings a run was started with. A value
    // kept only at the user's word (a community) is a credential and is left out.
    std::vector<std::pair<std::string, std::string>> currentValues() const;

    const std::string& group() const { return group_; }

private:
    struct Control {
        RememberedField field;
        QWidget* widget;
        std::string defaultValue;
    };
    std::string key(const RememberedField& field) const;
    bool governedByEnvironment(const RememberedField& field) const;
    void takeDefaults();

    QWidget& window_;
    std::string group_;
    std::vector<RememberedField> fields_;
    std::vector<Control> controls_;
    bool defaultsTaken_ = false;
};

// The control of `window` with `controlId`, not looking into the tool windows and dialogs it
// holds; nullptr when it has none.
QWidget* controlOf(QWidget& window, int controlId);
