#pragma once

// ICMP tool windows over a made-up network, names known to a fake resolver: nothing sends a
// packet or asks DNS.
#include "device/scan/CHostPortScanView.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/FakeIcmpNetwork.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The fake network, the fake resolver and the dialog recorder for each test, so that no tool
// window of a test can reach the machine's network or its resolver.
class FakeNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(&icmpPlatform(), &network); }

    // Double-clicks the row where a user would: on its first column. The host port scan window
    // that opens is closed again at once; returns its host line, empty when no window opened.
    static QString doubleClickRow(CReportList* list, int row)
    {
        // Rows handed over last are shown with the next frame; settle before the modal watch.
        if (!waitUntilListSettled(*list))
            return {};
        auto opened = std::make_shared<QString>();
        QTimer::singleShot(0, [opened] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal)
                return;
            if (auto* host = qobject_cast<QLabel*>(findById(modal, "controlId", CHostPortScanView::kHostStaticId)))
                *opened = host->text();
            modal->reject();
        });
        if (!::doubleClickRow(*list, row))
            return {};
        QCoreApplication::processEvents();
        return *opened;
    }

    FakeIcmpNetwork network;
    FakeResolver resolver;
    RecordingUserDialogs dialogs;
};
