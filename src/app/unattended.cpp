#include "app/unattended.hpp"

#include <string>
#include <utility>

#include "app/queries.hpp"
#include "app/startup.hpp"
#include "app/stop_signals.hpp"
#include "backend/backend.hpp"
#include "records/offers.hpp"
#include "text/plain_lines.hpp"
#include "text/safe_line.hpp"
#include "wizard/actions.hpp"

namespace app {
namespace {

int fail(std::FILE* err, const std::string& text) {
  std::fprintf(err, "%s\n", text.c_str());
  return 1;
}

// Start-up opens the wizard at the package sections exactly when it restored
// a saved selection of a profile that counts.
bool restoredSaved(const wizard::model& start) { return start.stage == wizard::stageSections; }

// Puts the row of `kind` and `key` on the preset stage into the selection as
// Space or Enter on it would; false when there is no such row.
bool chooseRow(wizard::model& m, wizard::RowKind kind, std::string_view key) {
  m.stage = wizard::stagePreset;
  wizard::prepare(m);
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    if (m.rows[i].kind != kind || m.rows[i].key != key) continue;
    m.cursor = static_cast<int>(i);
    wizard::choosePreset(m);
    return true;
  }
  return false;
}

std::string unknownDevice(const records::catalog& catalog, std::string_view name) {
  std::string names;
  if (catalog.Devices) {
    for (const auto& [device, preset] : *catalog.Devices) names += (names.empty() ? "" : ", ") + device;
  }
  const std::string text = "No device preset '" + std::string(name) + "' in the catalogue; its device presets: " +
                           (names.empty() ? "none" : names);
  return text::safeLine(text, text::Colours::drop);
}

std::string unknownPreset(const records::catalog& catalog, std::string_view id) {
  std::string ids;
  for (const records::presetOffer& p : records::offersOf(catalog).presets) ids += (ids.empty() ? "" : ", ") + p.id;
  const std::string text =
      "No preset '" + std::string(id) + "' in the catalogue; its presets: " + (ids.empty() ? "none" : ids);
  return text::safeLine(text, text::Colours::drop);
}

// What choosing the device preset left out, as the wizard leaves it out: the
// names its catalogue lacks. Said, since nobody sees the screens here.
void tellLeftOut(std::FILE* err, const records::catalog& catalog, std::string_view name) {
  const auto device = catalog.Devices->find(std::string(name));
  for (const records::unheldName& u : records::namesNotHeld(catalog, device->second)) {
    const std::string text = "Device preset '" + std::string(name) + "': the " + std::string(u.kind) + " '" + u.name +
                             "' is not in the catalogue's " + std::string(u.part) + " and is left out";
    std::fprintf(err, "%s\n", text::safeLine(text, text::Colours::drop).c_str());
  }
}

// The plan run, as the wizard's plan job makes it. A signal that asks the
// program to end also ends the run and what it started; then we end by it.
TextAnswer planWithStop(const std::string& repo, const records::selection& selection) {
  base::Result<TextAnswer> plan =
      runStoppable([&](int cancel) { return planOf(repo, selection, cancel); });
  if (!plan) return {"", plan.error()};
  return std::move(plan).value();
}

}  // namespace

std::optional<std::string_view> actionOfWorkflow(std::string_view workflow) {
  if (const wizard::Action* action = wizard::actionRunAs(workflow)) return action->action;
  return std::nullopt;
}

std::string workflowList() {
  std::string list;
  for (const wizard::Action& action : wizard::actions) {
    if (!action.command.empty()) list += (list.empty() ? "" : ", ") + std::string(action.command);
  }
  return list;
}

int runUnattended(wizard::model start, const Invocation& invocation, const Launch& launch,
                  std::FILE* out, std::FILE* err) {
  // What the final preview has no key for, the command line does not run either.
  if (invocation.request != Request::plan) {
    const wizard::Action* action = wizard::actionRunAs(invocation.workflow);
    if (action && !wizard::workflowOffered(start.catalog, action->workflow)) {
      const std::string_view what = action->workflow == wizard::Workflow::flatpaks   ? "Flatpaks"
                                    : action->workflow == wizard::Workflow::services ? "services"
                                                                                     : "bootloaders";
      return fail(err, "Nothing to run for '--run " + invocation.workflow + "': the repository's catalogue offers no " +
                           std::string(what) + ", and the final preview has no key for it either");
    }
  }
  if (!invocation.device.empty()) {
    if (!chooseRow(start, wizard::RowKind::device, invocation.device)) {
      return fail(err, unknownDevice(start.catalog, invocation.device));
    }
    tellLeftOut(err, start.catalog, invocation.device);
  } else if (!invocation.preset.empty()) {
    if (!chooseRow(start, wizard::RowKind::preset, invocation.preset)) {
      return fail(err, unknownPreset(start.catalog, invocation.preset));
    }
  } else if (!restoredSaved(start)) {
    return fail(err, "No usable saved selection in " + selectionPathOf(start.repo) +
                         ": run the wizard once to save one, or name a preset with --preset ID or a device preset "
                         "with --device NAME");
  }

  TextAnswer plan = planWithStop(start.repo, start.selection);
  // What the plan run left behind ends with it, as when the wizard ends; the
  // workflow's steps may start what is meant to outlive us.
  backend::endDescendants();
  backend::adoptOrphans(false);
  if (plan.err) {
    // The plan's own words say why, as the final preview would have shown them.
    std::string text = plan.text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return fail(err, "Cannot make the plan: " + plan.err->text + text::indentedPlainLines(text));
  }

  if (invocation.request == Request::plan) {
    // Byte for byte, as saveAndRunWorkflow prints it.
    std::fwrite(plan.text.data(), 1, plan.text.size(), out);
    std::fputc('\n', out);
    return 0;
  }
  start.done = true;
  // The command line admits only the workflows that have a key.
  start.action = std::string(actionOfWorkflow(invocation.workflow).value());
  start.preview = std::move(plan.text);
  return launch(start);
}

}  // namespace app
