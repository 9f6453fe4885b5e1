// What an operation that can fail gives back: that it worked, or the reason
// it did not, in words fit for a report line ("No space left on device",
// "not a regular file"). The one way the program's parts hand a failure on;
// whoever tells the user adds where and what. Portable.
#pragma once

#include <string>
#include <utility>

namespace pomu {

class [[nodiscard]] Result {
public:
    Result() = default;  // it worked
    static Result failure(std::string reason) {
        Result r;
        r.reason_ = reason.empty() ? std::string("it failed for a reason the system did not say") : std::move(reason);
        return r;
    }

    bool ok() const { return reason_.empty(); }
    explicit operator bool() const { return ok(); }
    // Empty when it worked.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

}  // namespace pomu
