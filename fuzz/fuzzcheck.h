#pragma once

// The check every fuzz target makes of its invariants: it stops the run with a message the
// fuzzer keeps beside the reproducer, in the fuzzer and the replay program alike.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, what)                                                                                         \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "fuzz invariant broken: %s (%s) at %s:%d\n", what, #cond, __FILE__, __LINE__);        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
