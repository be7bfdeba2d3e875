// The deadlines of every FTP, SMTP and POP3 request, so that no transfer waits past its time-out
// whatever the peer does: a server that never answers, stalls in the middle or sends without end.
#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tillon::swapora {

// The connect time-outs of the mail servers; an FTP connection keeps the default of TransferLimits.
inline constexpr std::chrono::seconds kSmtpConnectTimeout{240};
inline constexpr std::chrono::seconds kPop3ConnectTimeout{180};

struct TransferLimits {
  std::chrono::seconds connect{15};
  // How long a reply, or the next bytes of a transfer, may keep the client waiting.
  std::chrono::seconds response{60};

  // The cap on one whole request: a transfer that moves `largest_bytes` at no less than 2 KiB/s,
  // besides the time to connect and for a few replies.
  std::chrono::seconds Overall(int64_t largest_bytes) const {
    const int64_t transfer = std::max<int64_t>(largest_bytes, 0) / 2048;
    return connect + response * 4 + std::chrono::seconds(transfer);
  }

  // Below this many bytes a second for `response` a transfer counts as stalled.
  static constexpr long kLowSpeedBytes = 16;

  void Apply(CURL* curl, int64_t largest_bytes) const {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connect.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(response.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(response.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(Overall(largest_bytes).count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  }
};

}  // namespace tillon::swapora
