// The reader against python3's json module, which the backend script writes
// with: valid documents must come out the same, field by field.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "records/json.hpp"

// posix_spawnp below passes this process's environment to python3, so PATH and the rest carry
// over.
extern char** environ;

namespace records {
namespace {

// The same line form as normalize.py prints.
class Lines {
 public:
  // Strings and map keys are written as lowercase hex of their bytes, so newlines, "=", "/" or NUL
  // inside a value cannot be mistaken for the line's separators. For example "é" (bytes C3 A9)
  // becomes "c3a9".
  static std::string hex(std::string_view s) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : s) {
      out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
      out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
  }

  // Each line is "path=tag:value", and the tag keeps the string "1", the boolean true and the
  // integer 1 apart.
  void emit(const std::string& v, const std::string& path) { text_ += path + "=s:" + hex(v) + "\n"; }
  void emit(bool v, const std::string& path) { text_ += path + "=b:" + (v ? "1" : "0") + "\n"; }
  void emit(std::int64_t v, const std::string& path) { text_ += path + "=i:" + std::to_string(v) + "\n"; }
  void emit(const TextList& v, const std::string& path) {
    // A null list prints "=null" and an empty one "=[0]", so the two compare as different.
    if (!v) {
      text_ += path + "=null\n";
      return;
    }
    text_ += path + "=[" + std::to_string(v->size()) + "]\n";
    for (std::size_t i = 0; i < v->size(); ++i) emit((*v)[i], path + "/" + std::to_string(i));
  }
  template <class V>
  void emit(const Map<V>& v, const std::string& path) {
    if (!v) {
      text_ += path + "=null\n";
      return;
    }
    text_ += path + "={" + std::to_string(v->size()) + "}\n";
    for (const auto& [key, value] : *v) emit(value, path + "/" + hex(key));
  }
  void emit(const config& v, const std::string& p) {
    emit(v.Label, p + "/label");
    emit(v.Group, p + "/group");
  }
  void emit(const setupOption& v, const std::string& p) {
    emit(v.Label, p + "/label");
    emit(v.Group, p + "/group");
    emit(v.Scope, p + "/scope");
  }
  // The path segments use the JSON member names, for example firefox_privacy rather than the field
  // name Firefox, so they line up with what the Python side prints.
  void emit(const selection& v, const std::string& p) {
    emit(v.Name, p + "/name");
    emit(v.Profile, p + "/profile");
    emit(v.Groups, p + "/groups");
    emit(v.Configs, p + "/configs");
    emit(v.Kernel, p + "/kernel");
    emit(v.Bootloader, p + "/bootloader");
    emit(v.Extras, p + "/extras");
    emit(v.Firefox, p + "/firefox_privacy");
    emit(v.Spotify, p + "/spotify_custom");
    emit(v.Flatpaks, p + "/flatpaks");
    emit(v.Services, p + "/services");
  }
  // Offers is not part of this form; only these eight members are compared.
  void emit(const catalog& v, const std::string& p) {
    emit(v.Groups, p + "/groups");
    emit(v.Configs, p + "/configs");
    emit(v.Extras, p + "/extras");
    emit(v.Flatpaks, p + "/flatpaks");
    emit(v.Services, p + "/services");
    emit(v.Stock, p + "/stock");
    emit(v.Ryzen, p + "/ryzen");
    emit(v.Devices, p + "/devices");
  }
  void emit(const backupChoice& v, const std::string& p) {
    emit(v.ID, p + "/id");
    emit(v.Count, p + "/count");
  }
  void emit(const proposalChoice& v, const std::string& p) {
    emit(v.ID, p + "/id");
    emit(v.Target, p + "/target");
    emit(v.Status, p + "/status");
  }
  template <class T>
  void emit(const std::vector<T>& v) {
    // Top-level lists have an empty root path, so the first line reads "=[N]" and elements are
    // "/0", "/1" and so on.
    text_ += "=[" + std::to_string(v.size()) + "]\n";
    for (std::size_t i = 0; i < v.size(); ++i) emit(v[i], "/" + std::to_string(i));
  }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Runs python3 with `args` and returns what it printed, or "exit: N" on failure.
std::string runPython(std::vector<std::string> args) {
  // args is taken by value so it can be extended, and the data() pointers placed in argv stay
  // valid while args lives.
  args.insert(args.begin(), "python3");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child, while the dup2 copy on descriptor 1 is not
  // close-on-exec, so python3's stdout is the only write end it holds.
  if (pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end before reading, so read returns 0 once python3 exits instead
  // of blocking forever.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[65536];
    // Output is drained before waitpid, so a child writing more than the pipe can buffer cannot
    // stall while the parent waits for it. Reads interrupted by a signal are retried.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(fds[0]);
  // A spawn failure is reported only after the read end is closed, so both descriptors are closed
  // on every path.
  if (rc != 0) return "spawn failed";
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The number after "exit:" is the raw wait status, not the exit code.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit: " + std::to_string(status);
  return out;
}

// A large catalogue of made-up texts, each character written either as it is
// or as an escape.
std::string generatedCatalogue() {
  // A fixed seed and a linear congruential step make the same catalogue on each run. next(n) takes
  // bits above the low 16, reduced modulo n.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::size_t n) -> std::size_t {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const std::vector<std::string> pieces = {"a", "Z", " ", "-", ".", "\xc3\xa9", "\xe2\x82\xac",
                                           "\xf0\x9f\x98\x80", "<", "&", "\xe2\x80\xa8"};
  const std::vector<std::string> escapes = {"\\\"", "\\\\", "\\/", "\\n", "\\t", "\\u00e9",
                                            "\\u20ac", "\\ud83d\\ude00", "\\u0000", "\\u001b"};
  auto text = [&] {
    std::string s = "\"";
    // A text holds 0 to 11 pieces, each an escape one time in three. Empty texts, and so duplicate
    // keys, come up often, and both readers must settle them the same way.
    for (std::size_t i = 0, n = next(12); i < n; ++i) {
      s += next(3) == 0 ? escapes[next(escapes.size())] : pieces[next(pieces.size())];
    }
    return s + "\"";
  };
  auto list = [&] {
    // About one list in five is null, which checks that null and empty lists stay distinct.
    if (next(5) == 0) return std::string("null");
    std::string s = "[";
    for (std::size_t i = 0, n = next(4); i < n; ++i) s += (i ? "," : "") + text();
    return s + "]";
  };
  auto selectionText = [&] {
    return "{\"name\":" + text() + ",\"profile\":" + text() + ",\"groups\":" + list() +
           ",\"configs\":" + list() + ",\"kernel\":" + text() + ",\"bootloader\":" + text() +
           ",\"extras\":" + list() + ",\"firefox_privacy\":" + (next(2) ? "true" : "false") +
           ",\"spotify_custom\":" + (next(2) ? "true" : "false") + ",\"flatpaks\":" + list() +
           ",\"services\":" + list() + "}";
  };
  std::string s = "{\"groups\":" + list() + ",\"flatpaks\":{";
  for (int i = 0; i < 300; ++i) {
    // The unknown "extra" member holds a number with a fraction, which both sides skip; it is not
    // part of the printed form.
    s += (i ? "," : "") + text() + ":{\"label\":" + text() + ",\"group\":" + text() +
         ",\"scope\":" + text() + ",\"extra\":[" + std::to_string(next(100000)) + ".5]}";
  }
  s += "},\"extras\":{";
  for (int i = 0; i < 100; ++i) s += (i ? "," : "") + text() + ":" + text();
  s += "},\"stock\":" + selectionText() + ",\"devices\":{";
  for (int i = 0; i < 200; ++i) s += (i ? "," : "") + text() + ":" + selectionText();
  return s + "}}";
}

class PythonCrossCheck : public ::testing::Test {
 protected:

  // What python3 makes of each document, read as the kind paired with it.
  std::vector<std::string> python(const std::vector<std::pair<std::string, std::string>>& documents) {
    // OMBREL_SOURCE_DIR is joined to the path by literal concatenation, so it must expand to a
    // string literal. The arguments then alternate kind and file path.
    std::vector<std::string> args{OMBREL_SOURCE_DIR "/tests/records/normalize.py"};
    for (const auto& [kind, json] : documents) {
      // documents_ keeps file names unique across several calls on one fixture.
      std::string path = dir_ / ("doc" + std::to_string(documents_++) + ".json");
      testsupport::writeFile(path, json);
      args.push_back(kind);
      args.push_back(path);
    }
    std::string printed = runPython(args);
    std::vector<std::string> each;
    std::size_t at = 0;
    // Each block starts with a line beginning "== " and runs to the next such line. For example,
    // "== a\nk=i:1\n== b\n" gives "k=i:1\n" for the first document and "" for the second.
    while (at < printed.size() && printed.compare(at, 3, "== ") == 0) {
      std::size_t body = printed.find('\n', at) + 1;
      // The search starts at the header's own newline, so an empty body followed at once by the
      // next header still ends there.
      std::size_t next = printed.find("\n== ", body - 1);
      std::size_t end = next == std::string::npos ? printed.size() : next + 1;
      each.push_back(printed.substr(body, end - body));
      at = end;
    }
    // The result is padded or cut to one entry per document, so callers can index it by position
    // even when python3 printed too few blocks or failed.
    EXPECT_EQ(each.size(), documents.size()) << printed;
    each.resize(documents.size());
    return each;
  }

  void expectSameCatalogs(const std::vector<std::string>& documents) {
    std::vector<std::pair<std::string, std::string>> batch;
    for (const std::string& json : documents) batch.emplace_back("catalog", json);
    std::vector<std::string> want = python(batch);
    for (std::size_t i = 0; i < documents.size(); ++i) {
      SCOPED_TRACE(documents[i].substr(0, 400));
      // Each document is decoded here and its printed form must equal Python's block byte for
      // byte.
      auto got = decodeCatalog(documents[i]);
      ASSERT_FALSE(got.error) << got.error->text;
      Lines lines;
      lines.emit(got.value, "");
      EXPECT_EQ(lines.text(), want[i]);
    }
  }

  testsupport::ScratchDir dir_{"records"};
  int documents_ = 0;
};

TEST_F(PythonCrossCheck, Catalogues) {
  // The cases are: a null document, surrounding whitespace, unknown members of every kind, and
  // duplicate keys where the later value must win as it does in Python. Raw UTF-8,
  // control-character escapes and the generated catalogue complete the set.
  expectSameCatalogs({
      R"({})",
      R"(null)",
      R"({"groups": [], "configs": {}, "extras": null, "flatpaks": {}, "services": null, "devices": {}})",
      " \t\r\n{ \"groups\" : [ \"a\" , \"b\" ] , \"stock\" : { \"name\" : \"\" } }\n\n",
      R"({
        "groups": ["base", "tidewm", "d\u00e9v", "\ud83d\ude00 emoji", "tab\there", "quote\"d", "back\\slash"],
        "configs": {"autostart": {"label": "Autostart", "group": "session"},
                    "nvim": {"label": "Neovim \u2014 editor", "group": "dev"}},
        "extras": {"nvidia": "NVIDIA", "btrfs": "Btrfs \/ snapshots", "filelight": "Filelight\u0000!"},
        "flatpaks": {"org.Example.App": {"label": "App", "group": "Media", "scope": ""},
                     "Z": {"label": "", "group": "", "scope": "user"}, "": {}},
        "services": {"audio": {"label": "Audio", "group": "core", "scope": "system"},
                     "power": {"label": "Power", "scope": "user"}},
        "stock": {"name": "", "profile": "stock", "groups": ["base"], "configs": ["autostart"],
                  "kernel": "binary", "bootloader": "keep", "extras": [], "firefox_privacy": false,
                  "spotify_custom": true, "flatpaks": null, "services": ["audio", "power"]},
        "ryzen": {"profile": "qel-ryzen", "kernel": "custom", "bootloader": "limine"},
        "devices": {"Laptop": {"name": "Laptop"}, "laptop": {"name": "laptop", "groups": []},
                    "\u00e9cran": {"name": "\u00e9cran", "extras": ["nvidia"]}},
        "schema": 3, "generated": 1.5e10, "meta": {"tags": [[], [{}], [1, -2.25, true, null]]}
      })",
      R"({"groups": ["first"], "extras": {"a": "1", "b": "2", "a": "3"}, "groups": ["second"]})",
      "{\"groups\": [\"raw \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 UTF-8\", \"\\u0001\\u001f\\u007f\\uFFFF\"]}",
      generatedCatalogue(),
  });
}

TEST_F(PythonCrossCheck, BackupAndProposalLists) {
  // The cases are the int64 limits, -0, and an unknown "size" member with a fraction, which is
  // skipped while count is read.
  const std::vector<std::string> backups = {
      "null",
      "[]",
      R"([{"id": "2024-05-01T10:00:00", "count": 12}, {"id": "b", "count": -0},
          {"id": "max", "count": 9223372036854775807}, {"id": "min", "count": -9223372036854775808},
          {"id": "\u00e9", "count": 0, "size": 3.25e2}])",
  };
  // The cases are a proposal without a target and a null element at the end of the list.
  const std::string proposals = R"([{"id": "p1", "target": "~/.config/app/app.conf", "status": "ready"},
      {"id": "p2", "target": "\/etc\/x", "status": "unchanged"}, {"id": "p3", "status": "stale"}, null])";
  std::vector<std::pair<std::string, std::string>> batch;
  for (const std::string& json : backups) batch.emplace_back("backups", json);
  batch.emplace_back("proposals", proposals);
  std::vector<std::string> want = python(batch);
  for (std::size_t i = 0; i < backups.size(); ++i) {
    SCOPED_TRACE(backups[i]);
    auto got = decodeBackups(backups[i]);
    ASSERT_FALSE(got.error) << got.error->text;
    Lines lines;
    lines.emit(got.value);
    EXPECT_EQ(lines.text(), want[i]);
  }
  auto got = decodeProposals(proposals);
  ASSERT_FALSE(got.error) << got.error->text;
  Lines lines;
  lines.emit(got.value);
  EXPECT_EQ(lines.text(), want.back());
}

}  // namespace
}  // namespace records
