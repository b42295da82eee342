/*
 * Keeps one schedule per bot and hands out slots that entitle a bot to start a session. A
 * reservation makes a random session id, then lets a single conditional INSERT decide whether the
 * slot is free, and the id is returned only after a commit with exactly one row inserted. The
 * scheduled and webhook paths write separate slot tables but count both against the project limit.
 * An empty optional means the slot was refused, while an error means the database operation
 * failed.
 */
#include "tovrin-agent/store/bot_schedules.h"

#include "store/json_codec.h"
#include "store/transaction.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {

namespace {

// A bot's run is active while an instance holds one of its sessions that has not ended. A slot
// counts against its project's limit while its session is yet to be made (for 30 minutes after
// the claim) or is held and has not ended. Both slot tables count together.
constexpr std::string_view reserve_schedule_statement =
    "INSERT OR IGNORE INTO bot_schedule_slots (bot, day, project, session, claimed)"
    " SELECT bot, ?3, project, ?4, ?5 FROM bot_schedules"
    " WHERE bot = ?1 AND project = ?2 AND body = ?6"
    " AND NOT EXISTS ("
    "   SELECT 1 FROM bot_runs AS run JOIN sessions AS s ON s.id = run.session"
    "   WHERE run.template = ?1 AND s.run IS NOT NULL"
    "   AND s.status NOT IN ('completed', 'failed', 'archived', 'cleaned')"
    " )"
    " AND ("
    "   SELECT COUNT(*) FROM ("
    "     SELECT project, session, claimed FROM bot_schedule_slots"
    "     UNION ALL SELECT project, session, claimed FROM bot_webhook_slots"
    "   ) AS slot"
    "   LEFT JOIN sessions AS s ON s.id = slot.session"
    "   WHERE slot.project = bot_schedules.project"
    "   AND ("
    "     (s.id IS NULL AND slot.claimed >= ?5 - 1800)"
    "     OR (s.run IS NOT NULL AND s.status NOT IN ('completed', 'failed', 'archived', 'cleaned'))"
    "   )"
    " ) < ?7";

// Takes the project straight from ?5 and reads nothing from `bot_schedules`, so a bot without a
// saved schedule can still get a webhook slot. The age test is inclusive: with ?7 = 11800, a slot
// claimed at 10000 whose session does not exist yet still counts, and at 11801 it no longer does.
// A slot whose session exists but has a null `run` does not count at all. Keep the ended statuses
// and the 1800 seconds equal to those in the schedule statement, or the two paths will disagree
// about the same limit.
constexpr std::string_view reserve_webhook_statement =
    "INSERT OR IGNORE INTO bot_webhook_slots (bot, delivery, repository, issue, project, session, claimed)"
    " SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7"
    " WHERE NOT EXISTS ("
    "   SELECT 1 FROM bot_runs AS run JOIN sessions AS s ON s.id = run.session"
    "   WHERE run.template = ?1 AND s.run IS NOT NULL"
    "   AND s.status NOT IN ('completed', 'failed', 'archived', 'cleaned')"
    " ) AND ("
    "   SELECT COUNT(*) FROM ("
    "     SELECT project, session, claimed FROM bot_schedule_slots"
    "     UNION ALL SELECT project, session, claimed FROM bot_webhook_slots"
    "   ) AS slot"
    "   LEFT JOIN sessions AS s ON s.id = slot.session"
    "   WHERE slot.project = ?5 AND ("
    "     (s.id IS NULL AND slot.claimed >= ?7 - 1800)"
    "     OR (s.run IS NOT NULL AND s.status NOT IN ('completed', 'failed', 'archived', 'cleaned'))"
    "   )"
    " ) < ?8";

}  // namespace

// One row that cannot be read fails the whole call, so a caller never mistakes a partial list for
// all schedules.
StoreResult<std::vector<bot_schedules::SavedBotSchedule>> SessionStore::bot_schedules() {
  auto locked = connection();
  auto select = prepare(*locked, "SELECT bot, project, body FROM bot_schedules ORDER BY bot");
  if (!select) return std::unexpected(select.error());
  std::vector<bot_schedules::SavedBotSchedule> listed;
  for (;;) {
    auto row = step(*select);
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto bot = read_text(*select, 0);
    if (!bot) return std::unexpected(bot.error());
    auto project = read_path(*select, 1);
    if (!project) return std::unexpected(project.error());
    auto schedule = read_json<bot_schedules::BotSchedule>(*select, 2);
    if (!schedule) return std::unexpected(schedule.error());
    listed.push_back({.bot = std::move(*bot), .project = std::move(*project), .schedule = std::move(*schedule)});
  }
  return listed;
}

// The conflict on `bot` replaces both project and body, so saving again moves the bot to the new
// project instead of adding a second schedule.
StoreResult<void> SessionStore::save_bot_schedule(const bot_schedules::SavedBotSchedule& schedule) {
  auto locked = connection();
  auto saved = execute(*locked,
                       "INSERT INTO bot_schedules (bot, project, body) VALUES (?1, ?2, ?3)"
                       " ON CONFLICT (bot) DO UPDATE SET project = excluded.project, body = excluded.body",
                       schedule.bot, schedule.project, json_text(schedule.schedule));
  if (!saved) return std::unexpected(saved.error());
  return {};
}

// The number of deleted rows is not looked at, so deleting a bot that has no schedule succeeds.
StoreResult<void> SessionStore::delete_bot_schedule(std::string_view bot) {
  auto locked = connection();
  auto deleted = execute(*locked, "DELETE FROM bot_schedules WHERE bot = ?1", bot);
  if (!deleted) return std::unexpected(deleted.error());
  return {};
}

// The serialised schedule is bound as ?6 and compared with the stored body as text, which works
// because both come from the same serialiser. The limit test is strict: with a limit of 2, one
// counted slot allows the insert (1 < 2) and two refuse it. A limit of 0 refuses every
// reservation.
StoreResult<std::optional<session::SessionId>> SessionStore::reserve_bot_schedule(
    const bot_schedules::SavedBotSchedule& schedule, std::string_view day, std::int64_t claimed, std::uint8_t limit) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  const session::SessionId id = session::SessionId::random();
  // The schedule must still be the one the caller read: a changed or deleted one does not run.
  auto inserted = execute(*locked, reserve_schedule_statement, schedule.bot, schedule.project, day, id, claimed,
                          json_text(schedule.schedule), static_cast<std::int64_t>(limit));
  if (!inserted) return std::unexpected(inserted.error());
  if (auto committed = std::move(*transaction).commit(); !committed) return std::unexpected(committed.error());
  // Zero rows can mean a changed schedule, a bot that is already active, a full project or a slot
  // row that already exists. OR IGNORE turns that last case into no insert rather than an error,
  // and the caller cannot tell these cases apart.
  if (*inserted != 1) return std::optional<session::SessionId>{};
  return std::optional<session::SessionId>(id);
}

StoreResult<std::optional<session::SessionId>> SessionStore::reserve_bot_webhook(
    std::string_view bot, const std::filesystem::path& project, const bot_schedules::WebhookDelivery& delivery,
    std::int64_t claimed, std::uint8_t limit) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  const session::SessionId id = session::SessionId::random();
  // The values must follow the numbering of the statement, since `execute` binds by position:
  // project is ?5, the new id ?6, the claim time ?7 and the limit ?8. Repository and issue are
  // bound as decimal text.
  auto inserted = execute(*locked, reserve_webhook_statement, bot, delivery.delivery,
                          std::to_string(delivery.repository), std::to_string(delivery.issue), project, id, claimed,
                          static_cast<std::int64_t>(limit));
  if (!inserted) return std::unexpected(inserted.error());
  if (auto committed = std::move(*transaction).commit(); !committed) return std::unexpected(committed.error());
  if (*inserted != 1) return std::optional<session::SessionId>{};
  return std::optional<session::SessionId>(id);
}

StoreResult<std::unordered_set<session::SessionId>> SessionStore::scheduled_bot_sessions() {
  auto locked = connection();
  // A slot alone is not enough: a run must exist with the same session and with the slot's bot as
  // its template. Reserved slots whose session was never recorded as that bot's run are left out,
  // and webhook slots are not consulted.
  auto select = prepare(*locked,
                        "SELECT slot.session FROM bot_schedule_slots AS slot"
                        " JOIN bot_runs AS run ON run.session = slot.session AND run.template = slot.bot");
  if (!select) return std::unexpected(select.error());
  std::unordered_set<session::SessionId> sessions;
  for (;;) {
    auto row = step(*select);
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto id = read_id(*select, 0);
    if (!id) return std::unexpected(id.error());
    sessions.insert(std::move(*id));
  }
  return sessions;
}

}  // namespace tovrin_agent::store
