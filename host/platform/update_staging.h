// Staged updates: the installer and its record in a private per-user
// folder, judged again before the installer is started.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/bodies.h"
#include "core/result.h"
#include "net/http_client.h"

namespace tvk::update {

inline constexpr const char* kRecordName = "vanto-tvk-pending-update.json";

// Each "."-separated part as an unsigned number; anything unreadable is 0.
std::vector<std::uint64_t> parse_version_parts(std::string_view version);
bool is_newer_version(std::string_view staged, std::string_view running);

// Why a version cannot name a staged file, or nullopt when it can.
std::optional<std::string> version_problem(std::string_view version);

std::string sha256_hex(std::string_view data);
// `expected` trimmed of white space, then compared with ASCII case folded.
bool sha256_matches(std::string_view expected, std::string_view actual_hex);

// The folder that holds staged updates: under the user's cache directory.
std::string default_staging_dir();
std::string installer_name(std::string_view version);

// Writes the installer and then its record into `dir`, replacing both.
// Errors carry the texts the page shows.
Result<void> stage_update(const std::string& dir, std::string_view version, std::string_view body,
                          std::string_view sha256);

struct PendingUpdate {
  std::string version;
  std::string installer;
};

// A staged update that may be run; every other record is removed, with its
// installer when that is ours.
std::optional<PendingUpdate> check_pending_update(const std::string& dir, std::string_view running);

// Starts the installer without waiting for it; an error text on failure.
std::optional<std::string> launch_installer(const std::string& path);

// The record is consumed, then the installer started.
Result<void> apply_pending_update_now(const std::string& dir, std::string_view running);

// The first start-up step: runs a staged newer installer and ends the
// process with 0, or returns.
void apply_pending_update_at_start();

// download_update's work after its argument checks: fetch, compare the
// digest, stage into `dir`; `done` gets null or the error text.
void download_and_stage(const net::Transport& transport, const std::string& dir, const DownloadUpdateArgs& args,
                        std::function<void(Result<Json>)> done);

void install_update_bodies(CommandBodies& bodies);

}  // namespace tvk::update
