#pragma once

#include <QString>

// What a screen reader calls the controls that have neither a label nor a text of their own,
// by their window's template number and their control id; empty for any other control.
QString unlabelledControlName(int templateId, int controlId);
