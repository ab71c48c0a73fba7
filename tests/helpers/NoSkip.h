#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

/** Where a test that cannot start what it needs (a display, a tool) must fail instead of
    skipping: under CI (the variable CI set, as CI services do) and in scripts/test.sh, which sets
    TONEWISP_NO_SKIP=1. Elsewhere a developer's run may skip such a test, saying why.
*/
namespace NoSkip
{
inline bool isSet (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr && *value != '\0' && std::strcmp (value, "0") != 0 && std::strcmp (value, "false") != 0;
}

/** True when a missing prerequisite fails the test. */
inline bool required()
{
    return isSet ("CI") || isSet ("TONEWISP_NO_SKIP");
}
} // namespace NoSkip

/** Fails the current test under CI and in scripts/test.sh, skips it elsewhere; `why` says what is
    missing.
*/
#define SKIP_OR_FAIL_UNDER_CI(why)                                                            \
    do                                                                                        \
    {                                                                                         \
        if (NoSkip::required())                                                               \
            GTEST_FAIL() << why << " (CI or TONEWISP_NO_SKIP is set: this fails, not skips)"; \
        else                                                                                  \
            GTEST_SKIP() << why << " (skipped here; under CI it fails)";                      \
    } while (false)
