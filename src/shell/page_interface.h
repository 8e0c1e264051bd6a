// What the shell gives every page (the bridge script web/bridge/bridge.js
// states the whole contract): at document creation, before any page script,
// Qt's qwebchannel.js and `window.__FERNWICK_HOST__ = {label, platform}`; on
// the view's web channel one object named "fernwickHost" with the slot
// invoke(id, name, argsJson) and the signals reply(id, ok, payload) and
// event(name, payloadJson). Names with a "." are the shell's built-in
// commands (checked against the window permissions); every other name goes
// to the application's command dispatcher. The caller's label is the label
// of the view the call came from, never anything the page sends.
#pragma once

#include <string_view>

namespace fw::shell {

inline constexpr std::string_view kHostGlobal = "__FERNWICK_HOST__";
inline constexpr std::string_view kHostObjectName = "fernwickHost";

}  // namespace fw::shell
