#pragma once

// ICMP tool windows over a made-up network, names known to a fake resolver: nothing sends a
// packet or asks DNS.
#include "tests/support/FakeIcmpNetwork.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/WindowDriver.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

// The fake network, the fake resolver and the dialog recorder for each test, so that no tool
// window of a test can reach the machine's network or its resolver.
class FakeNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(&icmpPlatform(), &network); }

    // Presses the push button with `controlId`.
    static void click(QWidget* window, int controlId)
    {
        ASSERT_TRUE(WindowDriver(*window).click(controlId)) << controlId;
    }
    // Double-clicks the row where a user would: on its first column.
    static void doubleClickRow(QTreeWidget* list, int row)
    {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        const QPoint where(rect.left() + 4, rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
    }
    template <typename Control>
    static Control* control(QWidget* window, int controlId)
    {
        return WindowDriver(*window).control<Control>(controlId);
    }

    FakeIcmpNetwork network;
    FakeResolver resolver;
    RecordingUserDialogs dialogs;
};
