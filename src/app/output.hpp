#pragma once
// Whether what the program printed reached its standard output: a full disk
// or a closed descriptor must not pass for success. stdio keeps only a flag
// once a write failed, and a later flush with nothing left to write says
// nothing, so the reason is noted at every flush.
#include <cstdio>
#include <optional>
#include <string>

namespace app {

// Flushes `out`, noting why when it fails.
void flushOutput(std::FILE* out);

// Flushes `out`; when this or any earlier write to it failed, the line to
// report: "write error: " and the reason (the first noted one, else what the
// descriptor answers now).
std::optional<std::string> outputFailure(std::FILE* out);

}  // namespace app
