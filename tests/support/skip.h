// Skipping a test that this machine cannot run. Locally the test skips,
// saying why; with TXTCEL_NO_SKIP set in the environment (as CI sets it) it
// fails instead, so that no check is left out unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define TXTCEL_SKIP(reason)                                      \
    do {                                                         \
        if (std::getenv("TXTCEL_NO_SKIP") != nullptr) {          \
            FAIL() << (reason) << ", and TXTCEL_NO_SKIP is set"; \
        }                                                        \
        GTEST_SKIP() << (reason);                                \
    } while (0)
