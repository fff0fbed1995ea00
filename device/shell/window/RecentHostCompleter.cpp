#include "device/shell/window/RecentHostCompleter.h"

#include "device/shell/window/RecentHosts.h"
#include "platform/system/SettingsStore.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include <utility>

namespace {

std::vector<std::string> toStd(const QStringList& hosts)
{
    std::vector<std::string> list;
    for (const QString& host : hosts)
        list.push_back(host.toStdString());
    return list;
}

QStringList toQt(const std::vector<std::string>& hosts)
{
    QStringList list;
    for (const std::string& host : hosts)
        list << QString::fromStdString(host);
    return list;
}

} // namespace

RecentHostCompleter::RecentHostCompleter(QLineEdit& edit, std::string settingKey)
    : QObject(&edit),
      edit_(edit),
      settingKey_(std::move(settingKey)),
      model_(new QStringListModel(this)),
      completer_(new QCompleter(model_, this))
{
    setObjectName(QStringLiteral("recentHosts"));
    model_->setStringList(toQt(RecentHosts::split(platform::settingsStore().value(settingKey_).value_or(""))));
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setFilterMode(Qt::MatchStartsWith);
    completer_->setMaxVisibleItems(static_cast<int>(RecentHosts::kMost));
    edit_.setCompleter(completer_);
    completer_->popup()->installEventFilter(this);
}

QStringList RecentHostCompleter::hosts() const
{
    return model_->stringList();
}

void RecentHostCompleter::store(const QStringList& hosts)
{
    model_->setStringList(hosts);
    const std::string joined = RecentHosts::join(toStd(hosts));
    platform::settingsStore().change({{settingKey_, joined.empty() ? std::nullopt : std::optional(joined)}});
}

void RecentHostCompleter::recordUse()
{
    const QStringList before = hosts();
    const QStringList after = toQt(RecentHosts::withFirst(toStd(before), edit_.text().toStdString()));
    if (after != before)
        store(after);
}

void RecentHostCompleter::forget(const QString& host)
{
    store(toQt(RecentHosts::without(toStd(hosts()), host.toStdString())));
}

bool RecentHostCompleter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == completer_->popup() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = completer_->popup()->currentIndex();
        if (key->key() == Qt::Key_Delete && current.isValid()) {
            forget(current.data().toString());
            // The popup shows what is left that still matches the text typed.
            completer_->setCompletionPrefix(edit_.text());
            if (completer_->completionCount() == 0)
                completer_->popup()->hide();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
