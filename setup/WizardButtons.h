#pragma once

// Which of Back, Next and Finish the wizard shows, which are enabled and where they stand. Cancel
// never moves; the others are placed to its left, each 8 pixels from the next.
struct WizardButton {
    bool visible = true;
    bool enabled = true;
    int left = 0;
};

struct WizardButtons {
    WizardButton back;
    WizardButton next;
    WizardButton finish;
};

// The buttons for page `pageIndex` of `pageCount`, starting from `current` (what hidden buttons
// keep). `canGoForward`: the page on show lets the user on (the agreement is accepted, or the page
// is no agreement page). `cancelLeft` is Cancel's left edge; every button is `buttonWidth` wide.
WizardButtons updateWizardButtons(WizardButtons current, int pageCount, int pageIndex, bool canGoForward,
                                  int cancelLeft, int buttonWidth);

// The left edge of a button of `width` placed left of a button whose left edge is `rightNeighbourLeft`.
int leftOf(int rightNeighbourLeft, int width);
