// The least a console program like verantis must do to start and stop: print
// twenty lines and read one. Built with the same flags, it is the yardstick
// for verantis's start-up.
#include <iostream>
#include <string>

int main() {
    for (int i = 0; i < 20; ++i) {
        std::cout << "line " << i << std::endl;
    }
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
