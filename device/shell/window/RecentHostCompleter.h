#pragma once

#include <QObject>
#include <QStringList>

#include <string>

class QCompleter;
class QLineEdit;
class QStringListModel;

// The last hosts a tool was used with, offered by its host field as the user types. The field
// stays the control it was (its id, its kind); the list pops up below it. Delete (or Shift+Delete)
// on a host in the list forgets that host.
class RecentHostCompleter : public QObject {
    Q_OBJECT
public:
    // `settingKey` names the kept list ("Ping/recentHosts"). A child of `edit`.
    RecentHostCompleter(QLineEdit& edit, std::string settingKey);

    // The field's host was used (Start, Connect): it goes first in the list.
    void recordUse();
    void forget(const QString& host);
    QStringList hosts() const;
    QCompleter* completer() const { return completer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void store(const QStringList& hosts);

    QLineEdit& edit_;
    std::string settingKey_;
    QStringListModel* model_;
    QCompleter* completer_;
};
