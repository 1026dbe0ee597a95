#pragma once

namespace verantis {

// Makes the signals that end the program from outside wait while a save has
// a temporary file on the disk, so that the save either finishes or removes
// it first. One implementation per platform. Holds do not nest: each begin()
// is followed by its end() before the next begin().
class SignalHold {
  public:
    // From here on the signals wait.
    static void begin();
    // Lets them through: if one came in between, the program then ends by it
    // (or does what it did before with it).
    static void end();
};

}  // namespace verantis
