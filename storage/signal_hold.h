#pragma once

namespace verantis {

// Makes the signals that end the program from outside wait while a save has
// a temporary file on the disk, so that the save either finishes or removes
// it first. One implementation per platform; holds may nest.
class SignalHold {
  public:
    // From here on the signals are only remembered.
    static void begin();
    // Puts back what the signals did before; if one came in between, the
    // program then ends by it (or does what it did before with it).
    static void end();
};

}  // namespace verantis
