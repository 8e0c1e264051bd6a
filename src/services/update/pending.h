// The update that the last check found, shared by the update command's
// actions: one record at most, taken out for a download or an install and
// put back when it ends. A check empties it and starts a new generation; a
// record taken before that is not put back over the newer check's outcome.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "services/update/semver.h"

namespace fw::services::update {

struct CheckedUpdate {
    std::string manifest_url;            // absolute URL of latest.json
    SemVer version;                      // the target version
    std::string announced;               // its text as announced
    std::string signature;               // the full installer's signature (base64 text)
    json delta;                          // the manifest's "delta" (null when missing)
    std::optional<std::string> package;  // the verified installer, after a download
    std::uint64_t generation = 0;        // the check that produced it
};

class Pending {
public:
    // Empties the record and starts a new generation (the start of a check).
    std::uint64_t begin_check();

    // Stores the record of a check, unless a newer check has begun since.
    void store(CheckedUpdate update);

    // Takes the record out, leaving none.
    std::optional<CheckedUpdate> take();

    // Puts a taken record back, unless a newer check has begun since it was
    // taken (then the newer check's outcome stays); answers whether it did.
    bool put_back(CheckedUpdate update);

    bool has_record() const;

private:
    mutable std::mutex mutex_;
    std::optional<CheckedUpdate> record_;
    std::uint64_t generation_ = 0;
};

}  // namespace fw::services::update
