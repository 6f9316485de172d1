// A visitor made of lambdas, one per alternative of a `std::variant`.
#pragma once

namespace pelmora::core {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace pelmora::core
