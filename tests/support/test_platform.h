#pragma once

namespace verantis::testing {

// Whether the tests run on Windows, where the expected calls, line ends and
// name rules differ. A function rather than a constant, so that a branch on
// it is not a constant condition to the compiler.
bool onWindows();

}  // namespace verantis::testing
