/*
 * Answers from the _WIN32 macro, so the target compiled for decides.
 */
#include "tests/support/test_platform.h"

namespace verantis::testing {

bool onWindows() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

}  // namespace verantis::testing
