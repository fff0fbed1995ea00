#pragma once

#include <string>
#include <vector>

class AdapterCursor;

// The lines the start view paints, top to bottom; the view draws line k at (5, 15 * k).
// The heading comes first; when the adapter list cannot be read it is the only line.
std::vector<std::string> startViewLines(AdapterCursor& adapters);
