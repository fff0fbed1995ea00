#pragma once

#include "device/results/RowFields.h"

#include <string>
#include <vector>

// CSV of the output rows (RFC 4180): a header line of the tool's field names, then one record a
// row with as many fields as the header, each line ending in CR LF. A field holding a comma, a
// quote, a CR or an LF is quoted, its quotes doubled.

std::string csvField(const std::string& text);
// One record, its line end included.
std::string csvRecord(const std::vector<std::string>& fields);
// The record of a row under `header`: each header name's value (null and a missing field empty,
// a list its items joined by a blank, true and false as words), in the header's order.
std::string csvRow(const std::vector<std::string>& header, const RowFields& fields);
