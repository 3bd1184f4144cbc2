// The one shape every value check and every reading of a typed value returns: the value,
// or why it is refused, in words that follow the value in a report ("is only blanks").
// The value domains, --set and --check all speak it.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace doduv {

struct Refusal {
    std::string reason;
};

// A check that yields nothing but its verdict.
struct Accepted {};

template <typename T = Accepted>
class Checked {
   public:
    Checked() requires std::is_same_v<T, Accepted> : value_(Accepted{}) {}
    Checked(T value) : value_(std::move(value)) {}
    Checked(Refusal refusal) : reason_(std::move(refusal.reason)) {}

    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    // Empty when accepted.
    const std::string& reason() const { return reason_; }

   private:
    std::optional<T> value_;
    std::string reason_;
};

}  // namespace doduv
