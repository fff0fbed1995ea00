/*
 * Stores the finished text before telling the window, which takes it on that message.
 */
#include "device/info/NsLookupJob.h"

#include "device/info/NsLookupText.h"

void NsLookupThreadProc(NsLookupJob& job)
{
    job.resultText = nsLookupText(job.enteredText, hostResolver());
    job.tellWindow(WM_NSLOOKUP_DONE);
}
