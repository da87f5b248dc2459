/*
 * Checks the helpers that join, split and compare path texts, using tables of inputs and expected
 * results. The cases work on text alone and need no file to exist. They fix the corners where
 * similar helpers differ: paths without a slash, trailing or repeated slashes, the root and empty
 * text.
 */
#include <gtest/gtest.h>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Tests/CoreStringPrinter.h"

namespace
{
struct PathCase
{
    const char* input;
    const char* expected;
};

// The extension test uses this type too, with part as the extension to add.
struct JoinCase
{
    const char* path;
    const char* part;
    const char* expected;
};
} // namespace

TEST(PathNameUtility, AppendPathNameUsesExactlyOneSlash)
{
    // Slashes that meet at the joint collapse to one, so "a//" and "//b" give "a/b". If either
    // side is empty, no slash is added: a slash before "b" would turn a relative path into an
    // absolute one.
    const JoinCase cases[] = {
        {"a", "b", "a/b"},   {"a/", "b", "a/b"},    {"a", "/b", "a/b"},
        {"a/", "/b", "a/b"}, {"a//", "//b", "a/b"}, {"/", "b", "/b"},
        {"", "b", "b"},      {"a", "", "a"},        {"/data/x", "y/z", "/data/x/y/z"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(AppendPathName(c.path, c.part), c.expected) << c.path << " + " << c.part;
}

TEST(PathNameUtility, AppendPathNameExtension)
{
    // The dot is supplied by the function, and left out when the extension is empty.
    const JoinCase cases[] = {
        {"file", "txt", "file.txt"},
        {"archive", "resS", "archive.resS"},
        {"file", "", "file"},
        {"a/b", "c", "a/b.c"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(AppendPathNameExtension(c.path, c.part), c.expected) << c.path << " + " << c.part;
}

TEST(PathNameUtility, DeletePathNameExtension)
{
    // Only a dot after the last slash counts, so "a.dir/file" stays whole, and only the last
    // extension goes. A leading dot counts as well, which leaves nothing of ".hidden".
    const PathCase cases[] = {
        {"a/b.txt", "a/b"}, {"a/b.tar.gz", "a/b.tar"}, {"a.dir/file", "a.dir/file"}, {"file", "file"}, {"file.", "file"}, {".hidden", ""},
        {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(DeletePathNameExtension(c.input), c.expected) << c.input;
}

TEST(PathNameUtility, GetPathNameExtension)
{
    // The result has no dot, so "file" and "file." both give empty text and cannot be told apart
    // by it.
    const PathCase cases[] = {
        {"a/b.txt", "txt"}, {"a/b.tar.gz", "gz"}, {"a.dir/file", ""}, {"file", ""}, {"file.", ""}, {"http://host/clip.mp4", "mp4"},
        {"", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(GetPathNameExtension(c.input), c.expected) << c.input;
}

TEST(PathNameUtility, LastPathNameComponent)
{
    const PathCase whole[] = {{"a/b/c.txt", "c.txt"}, {"c.txt", "c.txt"}, {"a/b/", ""}, {"/root", "root"}, {"", ""}};
    for (const PathCase& c : whole)
        EXPECT_EQ(GetLastPathNameComponent(c.input), c.expected) << c.input;

    // Differs from the function above when the path has no slash: "c.txt" gives empty text instead
    // of itself.
    const PathCase orEmpty[] = {{"a/b/c.txt", "c.txt"}, {"c.txt", ""}, {"/root", "root"}, {"", ""}};
    for (const PathCase& c : orEmpty)
        EXPECT_EQ(GetLastPathNameComponentOrEmpty(c.input), c.expected) << c.input;

    // Cuts at the last slash and drops it. A trailing slash is therefore all that "a/b/" loses,
    // and "/root" gives empty text, not "/".
    const PathCase deleted[] = {{"a/b/c.txt", "a/b"}, {"c.txt", ""}, {"/root", ""}, {"a/b/", "a/b"}, {"", ""}};
    for (const PathCase& c : deleted)
        EXPECT_EQ(DeleteLastPathNameComponent(c.input), c.expected) << c.input;
}

TEST(PathNameUtility, ParentPath)
{
    // Unlike DeleteLastPathNameComponent, this skips trailing slashes first, so "/a/b/c/" gives
    // "/a/b", and it keeps the root as the parent of "/a". The root's own parent is empty, so a
    // loop that climbs until the text is empty comes to an end.
    const PathCase cases[] = {
        {"/a/b/c", "/a/b"}, {"/a/b/c/", "/a/b"}, {"/a/b//", "/a"}, {"a/b", "a"}, {"/a", "/"},
        {"/a/", "/"},       {"a", ""},           {"/", ""},        {"", ""},     {"a//b", "a"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(ParentPath(c.input), c.expected) << c.input;
}

TEST(PathNameUtility, IsPathInFolder)
{
    struct FolderCase
    {
        const char* path;
        const char* folder;
        bool inside;
    };
    // Letter case is ignored and the folder's final slash is optional. The match must end at a
    // component boundary, which keeps "AssetsMore" out of "Assets/". A folder counts as inside
    // itself, and an empty folder or "/" contains the path given.
    const FolderCase cases[] = {
        {"Assets/Scenes/Main.velto", "Assets/", true},
        {"assets/scenes/main.velto", "Assets", true},
        {"Assets", "Assets/", true},
        {"Assets/", "Assets", true},
        {"AssetsMore/Main.velto", "Assets/", false},
        {"Asset", "Assets/", false},
        {"Other/Assets/Main.velto", "Assets/", false},
        {"Anything", "", true},
        {"Anything", "/", true},
        // A '/' of the path stands for any character of the folder.
        {"Assets/Sub/x", "Assets\\Sub", true},
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(IsPathInFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}
