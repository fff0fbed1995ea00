/*
 * Works out the button row from plain values and touches no widget: the caller passes in the
 * present state and applies what comes back. Fields that no rule sets keep their incoming values,
 * such as Back's position on the first page.
 */
#include "setup/WizardButtons.h"

namespace {

constexpr int kGap = 8;

} // namespace

int leftOf(int rightNeighbourLeft, int width)
{
    return rightNeighbourLeft - width - kGap;
}

WizardButtons updateWizardButtons(WizardButtons buttons, int pageCount, int pageIndex, bool canGoForward,
                                  int cancelLeft, int buttonWidth)
{
    // The rules apply one after the other, so a single page (first and last at once) ends with
    // the last rule's say.
    if (pageIndex == 0) {
        buttons.back.visible = false;
        buttons.next.visible = true;
        buttons.next.enabled = canGoForward;
        buttons.finish.visible = false;
        buttons.next.left = leftOf(cancelLeft, buttonWidth);
    }
    if (pageIndex == pageCount - 1) {
        buttons.back.visible = true;
        buttons.next.visible = false;
        buttons.finish.visible = true;
        buttons.finish.enabled = canGoForward;
        buttons.finish.left = leftOf(cancelLeft, buttonWidth);
        // Placed from Finish's new position, so Finish must come first: with Cancel at 300 and a
        // width of 80, Finish lands at 212 and Back at 124.
        buttons.back.left = leftOf(buttons.finish.left, buttonWidth);
    }
    if (pageIndex > 0 && pageIndex < pageCount - 1) {
        buttons.back.visible = true;
        buttons.next.visible = true;
        buttons.next.enabled = canGoForward;
        buttons.finish.visible = false;
        buttons.next.left = leftOf(cancelLeft, buttonWidth);
        buttons.back.left = leftOf(buttons.next.left, buttonWidth);
    } else if (pageCount == 1) {
        // With one page the last-page rule has just turned Back on; there is nothing to go back
        // to.
        buttons.back.visible = false;
    }
    return buttons;
}
