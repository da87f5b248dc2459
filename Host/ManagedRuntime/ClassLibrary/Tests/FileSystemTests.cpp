/*
 * Checks folder listings, parent paths, replacing writes and the opening of files on real folders
 * under /tmp, each with a unique name from mkdtemp. The folders are set up, and the results mostly
 * inspected, with plain C and C++ calls, so the managed classes are not judged by their own
 * answers alone. Failures are read as the message of the managed exception, where an empty string
 * stands for a call that raised nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Host/ManagedRuntime/ClassLibrary/FileSystem.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/File/AtomicFileWriter.h"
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
    // Null gets a text of its own, so a comparison can tell it from an empty string.
    return text ? std::string(text->ToUTF8().c_str()) : std::string("<null>");
}

void WriteBytes(const std::string& path, std::initializer_list<uint8_t> bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the caller goes on.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.begin()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(FileSystemTest, ListsFoldersAndFilesAsFullPathsAndRaisesForAnUnlistableFolder)
{
    // An array and not a pointer to a literal, because mkdtemp writes the unique name over the X
    // characters.
    char made[] = "/tmp/velto-listing-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    WriteBytes(folder + "/file.txt", {1, 2});
    Ref<managed::String> path = managed::String::Create(folder.c_str());
    Ref<managed::Array<Ref<managed::String>>> folders = managed::Directory::GetDirectories(path.Get());
    Ref<managed::Array<Ref<managed::String>>> files = managed::Directory::GetFiles(path.Get());
    // The folder holds one subfolder and one file, so a length of 1 in both lists shows that
    // neither picks up the other kind.
    ASSERT_EQ(folders->GetLength(), 1);
    ASSERT_EQ(files->GetLength(), 1);
    EXPECT_EQ(Text((*folders)[0].Get()), folder + "/sub");
    EXPECT_EQ(Text((*files)[0].Get()), folder + "/file.txt");
    EXPECT_EQ(Text(managed::Path::GetFileName((*files)[0].Get()).Get()), "file.txt");
    // A slash at the end does not count as an empty last part: the parent of "sub/" is the folder,
    // not "sub".
    EXPECT_EQ(Text(managed::Directory::GetParentFullPath(managed::String::Create((folder + "/sub/").c_str()).Get()).Get()), folder);
    // The dots are resolved before the last part is cut off; cutting the text alone would leave
    // "sub/..".
    EXPECT_EQ(Text(managed::Directory::GetParentFullPath(managed::String::Create((folder + "/sub/../sub").c_str()).Get()).Get()), folder);
    // The root has no parent, which is answered with null and not with an exception.
    EXPECT_EQ(managed::Directory::GetParentFullPath(managed::String::Create("/").Get()), nullptr);
    EXPECT_THROW(managed::Directory::GetFiles(managed::String::Create((folder + "/file.txt").c_str()).Get()), managed::ManagedException)
        << "a file is not a folder";
    EXPECT_THROW(managed::Directory::GetDirectories(managed::String::Create((folder + "/none").c_str()).Get()), managed::ManagedException);
    std::system(("rm -rf " + folder).c_str());
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. Entries come in the order readdir yields
    // them, which is not sorted, so a comparison with more than one name would need a sort.
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The message of the managed exception the call raised ("" for none).
template <class F> std::string RaisedMessage(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        // A null message reads "<null>", so it is not mistaken for a call that raised nothing.
        // Exceptions of other types pass through to the test framework.
        return Text(e.GetException()->GetMessage().Get());
    }
    return "";
}

TEST_F(FileSystemTest, AReplacingWriteKeepsTheOldFileWholeWhenTheDiskFills)
{
    char made[] = "/tmp/velto-replacing-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made, path = folder + "/project.vprj";
    Ref<managed::String> name = managed::String::Create(path.c_str());
    // The sizes lie on either side of the 4096 byte limit set below: 3000 bytes replace the file,
    // 5000 cannot. Different letters and lengths show which content is on disk.
    const std::string first(3000, 'a'), second(5000, 'b');
    EXPECT_EQ(RaisedMessage([&] { managed::File::WriteAllBytesReplacing(name.Get(), first.data(), first.size()); }), "");
    EXPECT_EQ(ReadText(path), first);

    AtomicFileWriter::SetWriteLimitForTesting(4096);
    const std::string message = RaisedMessage([&] { managed::File::WriteAllBytesReplacing(name.Get(), second.data(), second.size()); });
    // Lifted before the checks because the limit is static and would also stop the later write of
    // 5000 bytes.
    AtomicFileWriter::SetWriteLimitForTesting(UINT64_MAX);
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    EXPECT_EQ(ReadText(path), first) << "the old file stays whole";
    // Compares the whole listing, so any leftover file beside the project would fail it.
    EXPECT_EQ(Names(folder), std::vector<std::string>{"project.vprj"}) << "the temporary file goes";

    Ref<managed::Array<uint8_t>> bytes = managed::NewArray<uint8_t>(static_cast<int32_t>(second.size()));
    for (int32_t i = 0; i < bytes->GetLength(); ++i)
        (*bytes)[i] = 'b';
    // The overload for a managed array, given the content that was refused above.
    managed::File::WriteAllBytesReplacing(name.Get(), bytes.Get());
    EXPECT_EQ(ReadText(path), second);
    EXPECT_EQ(managed::File::ReadAllBytes(name.Get())->GetLength(), 5000);
    // A folder that cannot be written keeps nothing half-made either.
    EXPECT_NE(RaisedMessage([&] { managed::File::WriteAllBytesReplacing(managed::String::Create((folder + "/none/x").c_str()).Get(), "x", 1); })
                  .find("No such file or directory"),
              std::string::npos);
    unlink(path.c_str());
    rmdir(folder.c_str());
}

TEST_F(FileSystemTest, AFolderIsNoFileToReadOrWrite)
{
    char made[] = "/tmp/velto-folder-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    // A folder under the name of a project file, so the path exists but cannot be opened as a
    // file.
    ASSERT_EQ(mkdir((folder + "/project.vprj").c_str(), 0700), 0);
    Ref<managed::String> path = managed::String::Create((folder + "/project.vprj").c_str());
    // OpenOrCreate must raise as well: the path is taken, so there is nothing to create.
    for (managed::FileMode mode : {managed::FileMode::Open, managed::FileMode::OpenOrCreate})
    {
        const std::string message = RaisedMessage([&] { managed::New<managed::FileStream>(path.Get(), mode); });
        EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;
    }
    EXPECT_NE(RaisedMessage([&] { managed::File::ReadAllBytes(path.Get()); }).find("Is a directory"), std::string::npos);
    // Asks only that the call raises; the wording is left open, unlike for the reads above.
    EXPECT_NE(RaisedMessage([&] { managed::File::WriteAllBytesReplacing(path.Get(), "x", 1); }), "");
    rmdir((folder + "/project.vprj").c_str());
    rmdir(folder.c_str());
}
} // namespace
