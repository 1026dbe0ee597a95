// The device and node that the real POSIX file system reports, which tell
// a link switched to a file with the same node on another device from the
// file that the save opened.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "storage/file_system.h"
#include "storage/open_file.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using testing::ScratchDir;

// A file in the scratch folder and one on another device, by the path and
// by an open handle, each as the system's own lstat and fstat describe it.
TEST(PlatformFileSystem, StatusTellsFilesOnTwoDevicesApart) {
    ScratchDir scratch;
    ScratchDir::write("here", "x");
    struct stat here {};
    ASSERT_EQ(::lstat("here", &here), 0);
    // Mounts of their own wherever the tests run.
    std::string elsewhere;
    for (const char* candidate : {"/proc/self/stat", "/dev/shm", "/dev/null"}) {
        struct stat info {};
        if (::lstat(candidate, &info) == 0 && info.st_dev != here.st_dev) {
            elsewhere = candidate;
            break;
        }
    }
    if (elsewhere.empty()) {
        GTEST_SKIP() << "no file on another device than " << scratch.path() << " was found";
    }
    FileSystem& files = FileSystem::platform();
    FileSystem::Status seen[2];
    const std::string paths[2] = {"here", elsewhere};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(paths[i]);
        struct stat expected {};
        ASSERT_EQ(::lstat(paths[i].c_str(), &expected), 0);
        ASSERT_FALSE(files.status(paths[i], seen[i]));
        EXPECT_EQ(seen[i].device, static_cast<std::uint64_t>(expected.st_dev));
        EXPECT_EQ(seen[i].node, static_cast<std::uint64_t>(expected.st_ino));
        OpenFile opened(files);
        ASSERT_FALSE(files.openForReading(paths[i], opened.slot()));
        FileSystem::Status byHandle;
        ASSERT_FALSE(files.status(opened.handle(), byHandle));
        EXPECT_EQ(byHandle.device, seen[i].device);
        EXPECT_EQ(byHandle.node, seen[i].node);
    }
    EXPECT_NE(seen[0].device, seen[1].device);
}

}  // namespace
}  // namespace verantis
