// Reachability probes. Nothing in the game calls them; they stay for tools and menus that want
// to know whether a store or news page can be reached.
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <mutex>
#include <string>

#include "common/Helper.h"

namespace Brantwell::QFX::Scripts {

namespace {

constexpr long kProbeTimeoutMs = 5000;

size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

bool curlReady() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

}  // namespace

bool Helper::CheckConnection(std::string_view URL) { return CheckConnection(URL, kProbeTimeoutMs); }

bool Helper::CheckConnection(std::string_view URL, long timeoutMs) {
  try {
    if (URL.empty() || !curlReady()) return false;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    std::string url(URL);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // No signals: name resolution time-outs must not raise SIGALRM in the game.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A probe is plain web traffic only, redirects included: no file://, no other schemes.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK && status == 200;
  } catch (...) {
    return false;
  }
}

std::string Helper::GetHtmlFromUrl(std::string_view) {
  // Any interface that is up, is not the loopback and carries an address counts as a way out,
  // the way a phone reports Wi-Fi or mobile data; no request is made.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  bool reachable = false;
  for (ifaddrs* a = list; a && !reachable; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    int family = a->ifa_addr->sa_family;
    reachable = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return reachable ? "connected" : "";
}

}  // namespace Brantwell::QFX::Scripts
