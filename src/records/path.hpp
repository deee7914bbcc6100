#pragma once
// A value's place in a document, as the texts of mismatches and notes name it.
#include <cstddef>
#include <string>
#include <string_view>

namespace records::json {

// One step from the document to a value. Each lives on the stack of the code
// that reads the value it names.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;  // a member key, when `isIndex` is false
  std::size_t index = 0;
  bool isIndex = false;
};

// `path` as the texts write it: quoted keys joined by ".", indexes in
// brackets; empty for the document itself.
std::string describe(const Path* path);

}  // namespace records::json
