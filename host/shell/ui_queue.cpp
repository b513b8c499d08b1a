/*
 * Collects jobs from any thread in one locked list and runs them in batches from a main loop
 * source, with at most one source scheduled at a time.
 */
#include "shell/ui_queue.h"

#include <glib.h>

#include <mutex>
#include <vector>

namespace tvk {

namespace {

std::mutex queue_lock;
std::vector<std::function<void()>> pending;
bool drain_scheduled = false;

gboolean drain(gpointer) {
  std::vector<std::function<void()>> jobs;
  {
    std::lock_guard lock(queue_lock);
    jobs.swap(pending);
    drain_scheduled = false;
  }
  // The lock is already released here, so a job may itself call post_to_ui; what it posts runs in
  // the next batch.
  for (auto& job : jobs) job();
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_ui(std::function<void()> job) {
  std::lock_guard lock(queue_lock);
  pending.push_back(std::move(job));
  if (!drain_scheduled) {
    drain_scheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }
}

bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace tvk
