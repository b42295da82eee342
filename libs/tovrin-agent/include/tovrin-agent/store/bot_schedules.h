#pragma once

// Bot schedules and run slots. A slot is reserved in one transaction before a bot session is
// created; the slot tables' keys decide between instances racing for the same day or delivery,
// so one schedule day or one webhook delivery starts at most one session.

#include <cstdint>
#include <filesystem>
#include <string>

#include "tovrin-agent/session.h"
#include "tovrin-agent/session_json.h"

namespace tovrin_agent::store::bot_schedules {

struct BotSchedule {
  std::uint16_t minute = 0;                     // minute of the day in `zone`, 0 to 1439
  std::string zone{};                           // IANA time-zone name
  std::string base{};
  session::ModelChoice model{};
  std::string prompt{};
  std::int64_t after = 0;                       // runs only in a minute that begins after this time
  friend bool operator==(const BotSchedule&, const BotSchedule&) = default;
};

struct SavedBotSchedule {
  std::string bot{};
  std::filesystem::path project{};
  BotSchedule schedule{};
  friend bool operator==(const SavedBotSchedule&, const SavedBotSchedule&) = default;
};

struct WebhookDelivery {
  std::string delivery{};
  std::uint64_t repository = 0;
  std::uint64_t issue = 0;
};

}  // namespace tovrin_agent::store::bot_schedules

template <>
struct tovrin_base::json::Record<tovrin_agent::store::bot_schedules::BotSchedule> {
  using BotSchedule = tovrin_agent::store::bot_schedules::BotSchedule;
  static constexpr std::string_view expected = "a bot schedule";
  static constexpr std::tuple fields{json::field("minute", &BotSchedule::minute),
                                     json::field("zone", &BotSchedule::zone),
                                     json::field("base", &BotSchedule::base),
                                     json::field("model", &BotSchedule::model),
                                     json::field("prompt", &BotSchedule::prompt),
                                     json::field("after", &BotSchedule::after)};
};
