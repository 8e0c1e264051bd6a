// Marketing scenes and the latest announcement (no session needed).
#include "support/server_double/server_double.h"

namespace fw::testing {

// Both handlers look up their data when a request arrives, not at registration, so a test can
// change marketing or announcement between requests. It should hold data.mutex while doing so.
void add_marketing_routes(RouteTable& routes) {
    routes.push_back({"GET", "/desktop-marketing/active", [](DoubleData& data, const RecordedRequest&) {
                          std::lock_guard lock(data.mutex);
                          return ok(data.marketing);
                      }});
    routes.push_back({"GET", "/announcement/latest", [](DoubleData& data, const RecordedRequest&) {
                          std::lock_guard lock(data.mutex);
                          return ok(data.announcement);
                      }});
}

}  // namespace fw::testing
