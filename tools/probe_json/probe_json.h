// The JSON texts the probes write.
#pragma once

#include <string>

// A text as a JSON string: quotes and backslashes escaped, control
// characters as \u escapes.
std::string QuotedJson(const std::string& text);
