// The least a console program like verantis must do to start: print the
// same banner, line by line, ask for a name and read one line. Built with the
// same flags, it is the yardstick for verantis's start-up.
#include <iostream>
#include <string>

int main() {
    const std::string rule(50, '=');
    for (const char* line :
         {"", rule.c_str(), "         VERANTIS ", "         A Simple Chatbot Project", rule.c_str(),
          "\n This project demonstrates:", "Classes and Inheritance",
          "Polymorphism (Virtual functions)", "Templates and Vectors",
          "File I/O and Exception Handling", "Multi-threading and Smart Pointers",
          "Abstraction and Encapsulation", rule.c_str()}) {
        std::cout << line << std::endl;
    }
    std::cout << "\nEnter your name: " << std::flush;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
