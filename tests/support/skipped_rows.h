#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace verantis::testing {

// The rows of a table case that cannot run on this platform or as this user.
// At the end of the case they are reported as a skip that counts them and
// says why, so that ctest lists the case among the tests that did not run
// (its log names the rows); a row that ran and failed still fails the case.
class SkippedRows {
  public:
    explicit SkippedRows(std::size_t rowCount) : rows(rowCount) {}

    void skip(const std::string& row, const std::string& reason) {
        ++skipped;
        reasons += "\n  " + row + ": " + reason;
    }

    // Called last in the case.
    void report() const {
        if (skipped > 0) {
            GTEST_SKIP() << skipped << " of " << rows << " rows did not run here:" << reasons;
        }
    }

  private:
    std::size_t rows;
    std::size_t skipped = 0;
    std::string reasons;
};

}  // namespace verantis::testing
