/*
 * Prints the error `run` returns to stderr and exits with 1.
 */
#include "app/run.hpp"

#include <cstdio>

int main() {
    if (auto error = pelmora::app::run()) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    return 0;
}
