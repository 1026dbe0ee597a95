// Feeds arbitrary bytes to a whole console session, as if typed at every
// prompt, with no reply pause. Runs inside a scratch folder of its own; every
// '/' of the input is replaced first, so no name typed can reach outside it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/chat_application.h"

// Moves into a scratch folder. Corpus folders and crash files named on the
// command line stay where the caller meant them: relative paths are made
// absolute first, and crash files go to the caller's folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::filesystem::path callerFolder = std::filesystem::current_path();
    static std::vector<std::string> arguments;
    bool artifactPrefixGiven = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && !argument.empty() && argument[0] != '-') {
            argument = std::filesystem::absolute(argument).string();
        }
        artifactPrefixGiven |= argument.rfind("-artifact_prefix=", 0) == 0;
        arguments.push_back(argument);
    }
    if (!artifactPrefixGiven) {
        arguments.push_back("-artifact_prefix=" + callerFolder.string() + "/");
    }
    static std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();

    std::string scratch =
        (std::filesystem::temp_directory_path() / "verantis-fuzz-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) {
        std::abort();
    }
    std::filesystem::current_path(scratch);
    static const std::filesystem::path scratchFolder = scratch;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string typed(reinterpret_cast<const char*>(data), size);
    std::replace(typed.begin(), typed.end(), '/', '_');
    std::istringstream in(typed);
    std::ostringstream out;
    {
        verantis::ChatApplication app(in, out, std::chrono::milliseconds(0));
        app.run();
    }
    // Each input starts from an empty folder, as a first run does.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        std::filesystem::remove_all(entry.path());
    }
    return 0;
}
