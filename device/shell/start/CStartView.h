#pragma once

#include "device/shell/start/AdapterCursor.h"

#include <QStringList>
#include <QWidget>

// The main window's only child: paints what the device knows about its network adapters,
// reading the adapter list afresh on every paint.
class CStartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeft = 5;
    static constexpr int kLineStep = 15;

    explicit CStartView(QWidget* parent);

    // The lines of the last paint, top to bottom (also the property `paintedLines`).
    QStringList paintedLines() const { return painted_; }
    // Where the adapter list comes from; by default the platform's.
    void setAdapterSource(AdapterCursor::AdapterSource source) { adapterSource_ = std::move(source); }
    // The tooltip at `point`: on an adapter's hardware address line, the vendor the registry list
    // names for it once that list is read; elsewhere empty.
    QString toolTipAt(QPoint point) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AdapterCursor::AdapterSource adapterSource_;
    QStringList painted_;
    bool reportFirstPaint_;
};
