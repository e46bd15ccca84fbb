// What every fuzz target needs: a check that stops the run where a property fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define VORN_FUZZ_CHECK(condition)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
