// Writing a run's record.
#include <string>
#include <string_view>

#include "records/json.hpp"
#include "records/quote.hpp"

namespace records {
namespace {

// Writes one string member on its own line at `indent`, key and value both escaped by
// appendQuoted; `last` drops the trailing comma so the enclosing object stays valid JSON.
void text(std::string& out, std::string_view indent, std::string_view key, std::string_view value, bool last = false) {
  out += indent;
  json::appendQuoted(out, key);
  out += ": ";
  json::appendQuoted(out, value);
  out += last ? "\n" : ",\n";
}

// Like `text`, but the value is written bare in decimal, so a negative count shows as, say, -3.
void number(std::string& out, std::string_view indent, std::string_view key, std::int64_t value, bool last = false) {
  out += indent;
  json::appendQuoted(out, key);
  out += ": " + std::to_string(value) + (last ? "\n" : ",\n");
}

// Writes one step as an object at four spaces with members at six; `extra` stays on one line, and
// `seconds` ends the object without a comma.
void step(std::string& out, const runStep& s, bool last) {
  out += "    {\n";
  text(out, "      ", "option", s.Option);
  out += "      \"sudo\": ";
  out += s.Sudo ? "true,\n" : "false,\n";
  out += "      \"extra\": [";
  for (std::size_t i = 0; i < s.Extra.size(); ++i) {
    if (i != 0) out += ", ";
    json::appendQuoted(out, s.Extra[i]);
  }
  out += "],\n";
  text(out, "      ", "outcome", s.Outcome);
  text(out, "      ", "error", s.Error);
  number(out, "      ", "seconds", s.Seconds, true);
  out += last ? "    }\n" : "    },\n";
}

}  // namespace

std::string encodeRun(const run& r) {
  std::string out = "{\n";
  text(out, "  ", "id", r.ID);
  text(out, "  ", "action", r.Action);
  text(out, "  ", "workflow", r.Workflow);
  text(out, "  ", "started", r.Started);
  number(out, "  ", "seconds", r.Seconds);
  text(out, "  ", "outcome", r.Outcome);
  out += "  \"steps\": [";
  // With no steps the member reads "steps": [], on one line; otherwise each step follows on its
  // own lines and the bracket closes below.
  out += r.Steps.empty() ? "],\n" : "\n";
  for (std::size_t i = 0; i < r.Steps.size(); ++i) step(out, r.Steps[i], i + 1 == r.Steps.size());
  if (!r.Steps.empty()) out += "  ],\n";
  // The selection is the last member, so no comma follows it.
  out += "  \"selection\": ";
  out += encodeCompact(r.Selection);
  out += "\n}\n";
  return out;
}

}  // namespace records
