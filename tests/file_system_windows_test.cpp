// The volume and file index that the real Windows file system reports,
// which tell a link switched to a file with the same index on another
// volume from the file that the save opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "storage/file_system.h"
#include "storage/open_file.h"
#include "tests/support/scratch_dir.h"

namespace verantis {
namespace {

using testing::ScratchDir;

// Two files in the scratch folder, by the path and by an open handle: one
// volume, whose serial number the system gives for the folder's volume.
TEST(PlatformFileSystem, StatusNamesTheVolumeOfEachFile) {
    ScratchDir scratch;
    std::wstring root(MAX_PATH + 1, L'\0');
    ASSERT_NE(
        ::GetVolumePathNameW(scratch.path().c_str(), root.data(), static_cast<DWORD>(root.size())),
        0);
    DWORD serial = 0;
    ASSERT_NE(
        ::GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0),
        0);
    FileSystem& files = FileSystem::platform();
    FileSystem::Status seen[2];
    const std::string paths[2] = {"one", "two"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(paths[i]);
        ScratchDir::write(paths[i], "x");
        ASSERT_FALSE(files.status(paths[i], seen[i]));
        EXPECT_EQ(seen[i].device, serial);
        OpenFile opened(files);
        ASSERT_FALSE(files.openForReading(paths[i], opened.slot()));
        FileSystem::Status byHandle;
        ASSERT_FALSE(files.status(opened.handle(), byHandle));
        EXPECT_EQ(byHandle.device, seen[i].device);
        EXPECT_EQ(byHandle.node, seen[i].node);
    }
    EXPECT_NE(seen[0].device, 0U);
    EXPECT_NE(seen[0].node, seen[1].node);
}

}  // namespace
}  // namespace verantis
