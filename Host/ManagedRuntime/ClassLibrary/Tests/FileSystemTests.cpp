#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Host/ManagedRuntime/ClassLibrary/FileSystem.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using managed::Ref;

class FileSystemTest : public managedtest::ManagedTest
{
};

std::string Text(managed::String* text)
{
    return text ? std::string(text->ToUTF8().c_str()) : std::string("<null>");
}

void WriteBytes(const std::string& path, std::initializer_list<uint8_t> bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.begin()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(FileSystemTest, ListsFoldersAndFilesAsFullPathsAndRaisesForAnUnlistableFolder)
{
    char made[] = "/tmp/velto-listing-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    WriteBytes(folder + "/file.txt", {1, 2});
    Ref<managed::String> path = managed::String::Create(folder.c_str());
    Ref<managed::Array<Ref<managed::String>>> folders = managed::Directory::GetDirectories(path.Get());
    Ref<managed::Array<Ref<managed::String>>> files = managed::Directory::GetFiles(path.Get());
    ASSERT_EQ(folders->GetLength(), 1);
    ASSERT_EQ(files->GetLength(), 1);
    EXPECT_EQ(Text((*folders)[0].Get()), folder + "/sub");
    EXPECT_EQ(Text((*files)[0].Get()), folder + "/file.txt");
    EXPECT_EQ(Text(managed::Path::GetFileName((*files)[0].Get()).Get()), "file.txt");
    EXPECT_EQ(Text(managed::Directory::GetParentFullPath(managed::String::Create((folder + "/sub/").c_str()).Get()).Get()), folder);
    EXPECT_EQ(Text(managed::Directory::GetParentFullPath(managed::String::Create((folder + "/sub/../sub").c_str()).Get()).Get()), folder);
    EXPECT_EQ(managed::Directory::GetParentFullPath(managed::String::Create("/").Get()), nullptr);
    EXPECT_THROW(managed::Directory::GetFiles(managed::String::Create((folder + "/file.txt").c_str()).Get()), managed::ManagedException)
        << "a file is not a folder";
    EXPECT_THROW(managed::Directory::GetDirectories(managed::String::Create((folder + "/none").c_str()).Get()), managed::ManagedException);
    std::system(("rm -rf " + folder).c_str());
}
} // namespace
